#!/usr/bin/python3
"""Renders the terminal of a demo import into a PNG, from the program's own output.

Runs scripts/demo.sh in a pseudo-terminal of 80 x 30 (the VGA text grid), feeds everything it writes
through the terminal emulator library pyte, and draws the resulting screen with DejaVu Sans Mono: the
characters with their colours on the background that the import's fade-in left (the brightest one the
program sent with OSC 11). The picture is the screen as it stands when the first optimization is done
and the import starts over with the next. Nothing on the picture is drawn by hand.

    /usr/bin/python3 scripts/terminal_picture.py OUTPUT.png
"""
import fcntl
import os
import pty
import re
import struct
import sys
import termios

import pyte
from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 80, 30
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_SIZE = 16
# The VGA colours under the names pyte gives the ANSI ones.
COLOURS = {
    "black": (0, 0, 0), "red": (170, 0, 0), "green": (0, 170, 0), "brown": (170, 85, 0),
    "blue": (0, 0, 170), "magenta": (170, 0, 170), "cyan": (0, 170, 170), "white": (170, 170, 170),
    "brightblack": (85, 85, 85), "brightred": (255, 85, 85), "brightgreen": (85, 255, 85),
    "brightbrown": (255, 255, 85), "brightblue": (85, 85, 255), "brightmagenta": (255, 85, 255),
    "brightcyan": (85, 255, 255), "brightwhite": (255, 255, 255),
}
DEFAULT_FOREGROUND = COLOURS["white"]


def run_demo(here):
    """The bytes the demo writes on its terminal, start to end."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.environ.update(DOS_SCREEN="ansi", DOS_DELAYS="0", TERM="xterm", COLUMNS=str(COLUMNS), LINES=str(ROWS))
        os.execvp("bash", ["bash", os.path.join(here, "scripts", "demo.sh")])
    output = bytearray()
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal closes when the demo ends
            break
        if not chunk:
            break
        output += chunk
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("terminal_picture: the demo failed:\n" + output.decode("utf-8", "replace"))
    return bytes(output)


# The moment of the picture: the first optimization is in the archive, the import looks for the next.
MOMENT = " Ξεκινάω από την αρχή...".encode()


def up_to_the_moment(output):
    at = output.find(MOMENT)
    if at < 0:
        sys.exit("terminal_picture: the demo never started over with a second optimization")
    return output[:at + len(MOMENT)]


def background(output):
    """The brightest background colour the program set (OSC 11), or black."""
    colours = [tuple(int(part, 16) for part in match.groups())
               for match in re.finditer(rb"\x1b\]11;rgb:([0-9a-f]{2})/([0-9a-f]{2})/([0-9a-f]{2})\x07", output)]
    return max(colours, key=sum, default=(0, 0, 0))


def colour(name, fallback):
    if name == "default":
        return fallback
    if name in COLOURS:
        return COLOURS[name]
    if re.fullmatch(r"[0-9a-fA-F]{6}", name):
        return tuple(int(name[i:i + 2], 16) for i in (0, 2, 4))
    return fallback


def render(output, target):
    screen = pyte.Screen(COLUMNS, ROWS)
    stream = pyte.Stream(screen)
    stream.feed(output.decode("utf-8", "replace"))
    font = ImageFont.truetype(FONT, FONT_SIZE)
    cell_width = round(font.getlength("M"))
    ascent, descent = font.getmetrics()
    cell_height = ascent + descent + 2
    margin = 12
    back = background(output)
    image = Image.new("RGB", (COLUMNS * cell_width + 2 * margin, ROWS * cell_height + 2 * margin), back)
    draw = ImageDraw.Draw(image)
    for row in range(ROWS):
        line = screen.buffer[row]
        for column in range(COLUMNS):
            char = line[column]
            if char.data in ("", " "):
                continue
            x, y = margin + column * cell_width, margin + row * cell_height
            if char.bg != "default":
                draw.rectangle([x, y, x + cell_width - 1, y + cell_height - 1], fill=colour(char.bg, back))
            draw.text((x, y + 1), char.data, font=font, fill=colour(char.fg, DEFAULT_FOREGROUND))
    image.save(target, optimize=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: terminal_picture.py OUTPUT.png")
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    render(up_to_the_moment(run_demo(here)), sys.argv[1])


if __name__ == "__main__":
    main()

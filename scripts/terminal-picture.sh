#!/usr/bin/env bash
# Makes docs/import-terminal.png, the README's picture of the terminal during an import: runs the demo
# in a pseudo-terminal and renders what it wrote through a terminal emulator (Debian's python3-pyte,
# python3-pil and the DejaVu fonts, installed when missing).
#
#   scripts/terminal-picture.sh [OUTPUT.png]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-missing.sh" python3-pyte python3-pil fonts-dejavu-core
/usr/bin/python3 "$here/scripts/terminal_picture.py" "${1:-$here/docs/import-terminal.png}"

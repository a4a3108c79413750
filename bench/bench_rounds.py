"""The measuring of the benchmarks (run_bench.py): one run started by bench_spawn and what it cost,
the page cache state of a file, and an installation that a timed import runs in and is checked after."""
import os
import re
import shutil
import subprocess
from pathlib import Path

ENV = dict(os.environ, DOS_SCREEN="plain", DOS_DELAYS="0")
PARAMETER_TEMPLATE = Path(__file__).resolve().parent.parent / "install" / "parambas.dat"
TRUE = shutil.which("true") or "/bin/true"
COMPARED = "compared build"


class BenchFailure(Exception):
    pass


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, env=ENV, **kw)


def drop_from_cache(path: Path):
    """Writes out what is dirty and drops the file's pages from the page cache."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def read_once(path: Path):
    fd = os.open(path, os.O_RDONLY)
    try:
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


def resident(path: Path) -> str:
    """How much of the file the page cache holds (fincore)."""
    try:
        out = subprocess.run(["fincore", "--bytes", "--noheadings", "--output", "RES,SIZE", str(path)],
                             capture_output=True, text=True, check=True).stdout.split()
        res, size = int(out[0]), int(out[1])
        return "%.0f %% resident" % (100.0 * res / size if size else 100.0)
    except (OSError, subprocess.CalledProcessError, ValueError, IndexError):
        return "residency unknown"


class Measure:
    def __init__(self, wall, cpu, rss_kib, status, err):
        self.wall, self.cpu, self.mib, self.status, self.err = wall, cpu, rss_kib / 1024.0, status, err


class Arm:
    """One case of a group: a command, where it runs, on which processors, with which environment,
    what is done before it (untimed) and how its outcome is checked."""

    def __init__(self, name, argv, cwd, cpus=None, before=None, check=None, env=None):
        self.name, self.argv, self.cwd, self.cpus, self.before, self.check = name, argv, cwd, cpus, before, check
        self.env = env or {}


class Installation:
    """A working folder and installation for one archive and one export; prepare() puts the
    parameters, the stick file and the archive back as they were before a run."""

    def __init__(self, bench, name, archive, export):
        root = bench.work / name
        shutil.rmtree(root, ignore_errors=True)
        for sub in ["work", "stick", "inst/_dat", "inst/_tmp", "inst/_dwg", "inst/_vel"]:
            (root / sub).mkdir(parents=True)
        (root / "work" / "path.dat").write_bytes(b'"%s/"\r\n' % str(root / "inst").encode())
        params = PARAMETER_TEMPLATE.read_bytes()
        for key, value in [(b"diefth", str(root / "stick").encode() + b"/"), (b"prokop", b"0")]:
            params = re.sub(rb'^"%s","[^"]*"' % key, lambda _: b'"%s","%s"' % (key, value), params, flags=re.M)
        self.params = params
        (root / "inst" / "_dat" / "parambas.dat").write_bytes(params)
        # The suite's own programs are stand-ins that exit at once.
        for program in ["plimso.exe", "vardo.exe"]:
            shutil.copy(TRUE, root / "inst" / program)
        self.export = export.read_bytes()
        (root / "inst" / "_tmp" / "simia00.tmp").write_bytes(self.export)
        self.root, self.work = root, root / "work"
        self.archive = root / "inst" / "_dat" / "alakopa.dat"
        self.stick = root / "stick" / "JOB.TXT"
        self.size = None
        if archive is not None:
            shutil.copy(archive, self.archive)
            self.size = archive.stat().st_size
        # The stage files that the check reads, and the records the import is to append.
        run([str(bench.tools / "bench" / "kestul_bench"), "stages"], cwd=self.work, stdout=subprocess.DEVNULL)
        records = (root / "inst" / "_tmp" / "simia07.tmp").read_bytes()
        self.appended = b"".join(b'"%s"\r\n' % f for f in re.findall(rb'"([^"]*)"', records))
        # The same by hand, for profiling a run: ./prepare.sh && (cd work && perf record ... kestul).
        (root / "params.dat").write_bytes(params)
        (root / "export.txt").write_bytes(self.export)
        lines = ["#!/bin/sh", "set -e", 'cd "%s"' % root, "cp params.dat inst/_dat/parambas.dat",
                 "cp export.txt stick/JOB.TXT"]
        lines.append("truncate -s %d inst/_dat/alakopa.dat" % self.size if self.size is not None
                     else "rm -f inst/_dat/alakopa.dat inst/_dat/ALAKOPA.DAT")
        (root / "prepare.sh").write_text("\n".join(lines + ["sync"]) + "\n")
        (root / "prepare.sh").chmod(0o755)
        self.prepare()

    def prepare(self):
        (self.root / "inst" / "_dat" / "parambas.dat").write_bytes(self.params)
        self.stick.write_bytes(self.export)
        if self.size is not None:
            os.truncate(self.archive, self.size)
        else:
            for name in ["alakopa.dat", "ALAKOPA.DAT"]:
                (self.root / "inst" / "_dat" / name).unlink(missing_ok=True)
        os.sync()

    def check_import(self, m: Measure, what: str):
        """The import registered the export: exit status 0, the stick file gone, the archive grown by
        exactly the export's records."""
        if m.status != 0:
            raise BenchFailure("%s: exit status %d\n%s" % (what, m.status, m.err))
        if self.stick.exists():
            raise BenchFailure("%s: the stick file is still there\n%s" % (what, m.err))
        before = self.size or 0
        with self.archive.open("rb") as archive:
            archive.seek(before)
            added = archive.read()
        if added != self.appended:
            raise BenchFailure("%s: the archive grew by %d bytes, not by the %d bytes of the export's records"
                               % (what, len(added), len(self.appended)))

#!/usr/bin/env python3
"""Benchmarks of the import, run by scripts/bench.sh: times with hyperfine (warm cache), peak memory
with /usr/bin/time, and each case's ratio to its floor measured in the same run.

Inputs, made once and kept in the work folder:
  - the cut archive of 1,000,000 records: the exports of a series of sample jobs of 2,000 cuts each,
    put through the seven stages by kestul_bench and appended one field to a line as the import does;
    the archives of 10,000 and 100,000 records are its first records;
  - the optimizations imported: other jobs of the same series, so no key of theirs is in an archive
    and the check reads every archive to its end (the case the operator waits for).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

SERIES = "series 4242, 2000 cuts an export, v1"
SIZES = [10_000, 100_000, 1_000_000]
GREP_TEXT = "KEY-NOT-IN-ARCHIVE"  # a fixed text that no record holds: grep reads the whole archive
ENV = dict(os.environ, DOS_SCREEN="plain", DOS_DELAYS="0")
PARAMETER_TEMPLATE = Path(__file__).resolve().parent.parent / "install" / "parambas.dat"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, env=ENV, **kw)


class Bench:
    def __init__(self, build: Path, work: Path, runs: int, quick: bool):
        self.bench = build / "bench" / "kestul_bench"
        self.kestul = build / "kestul"
        self.work = work
        self.runs = runs
        self.quick = quick
        self.rows = []
        self.imports = {}  # archive records: peak MiB of the whole import of 2,000 cuts

    # --- inputs ---------------------------------------------------------------------------------
    def archives(self):
        stamp = self.work / "archive.stamp"
        big = self.work / "alakopa-1000000.dat"
        if not (big.exists() and stamp.exists() and stamp.read_text() == SERIES):
            print("making the archive of 1,000,000 records (once; kept in %s)" % self.work, flush=True)
            run([str(self.bench), "archive", "--records", "1000000", "--lines", "2000", "--out", str(big)])
            stamp.write_text(SERIES)
        paths = {}
        for size in SIZES:
            path = self.work / ("alakopa-%d.dat" % size)
            if size != SIZES[-1] and not path.exists():
                with big.open("rb") as src, path.open("wb") as dst:
                    for _ in range(size * 33):
                        dst.write(src.readline())
            paths[size] = path
        return paths

    def installation(self, name: str, archive: Path | None, export: Path):
        """A working folder and installation; the archive is a copy that prepare() cuts back."""
        root = self.work / name
        shutil.rmtree(root, ignore_errors=True)
        for sub in ["work", "stick", "inst/_dat", "inst/_tmp", "inst/_dwg", "inst/_vel"]:
            (root / sub).mkdir(parents=True)
        (root / "work" / "path.dat").write_bytes(b'"%s/"\r\n' % str(root / "inst").encode())
        # The installed parameters, with this stick and no drawings converted.
        params = PARAMETER_TEMPLATE.read_bytes()
        for key, value in [(b"diefth", str(root / "stick").encode() + b"/"), (b"prokop", b"0")]:
            params = re.sub(rb'^"%s","[^"]*"' % key, lambda _: b'"%s","%s"' % (key, value), params, flags=re.M)
        (root / "params.dat").write_bytes(params)
        shutil.copy(root / "params.dat", root / "inst" / "_dat" / "parambas.dat")
        for program in ["plimso.exe", "vardo.exe"]:
            p = root / "inst" / program
            p.write_text("#!/bin/sh\nexit 0\n")
            p.chmod(0o755)
        shutil.copy(export, root / "export.txt")
        shutil.copy(export, root / "inst" / "_tmp" / "simia00.tmp")
        size = 0
        if archive is not None:
            shutil.copy(archive, root / "inst" / "_dat" / "alakopa.dat")
            size = archive.stat().st_size
        # The stage files that the check and the append read.
        run([str(self.bench), "stages"], cwd=root / "work")
        prepare = root / "prepare.sh"
        lines = ["#!/bin/sh", "set -e", 'cd "%s"' % root, "cp params.dat inst/_dat/parambas.dat",
                 "cp export.txt stick/JOB.TXT"]
        if archive is not None:
            lines.append("truncate -s %d inst/_dat/alakopa.dat" % size)
        prepare.write_text("\n".join(lines) + "\n")
        prepare.chmod(0o755)
        return root

    # --- measuring ------------------------------------------------------------------------------
    def time(self, command: str, cwd: Path, prepare: Path | None = None, runs: int | None = None):
        out = self.work / "hyperfine.json"
        cmd = ["hyperfine", "-N", "-i", "--style", "none", "--export-json", str(out), "-w", "1",
               "-r", str(runs or self.runs)]
        if prepare is not None:
            cmd += ["--prepare", str(prepare)]
        cmd.append(command)
        subprocess.run(cmd, check=True, env=ENV, cwd=cwd, stdout=subprocess.DEVNULL)
        result = json.loads(out.read_text())["results"][0]
        return result["mean"], result.get("stddev") or 0.0

    def peak(self, command: str, cwd: Path, prepare: Path | None = None):
        if prepare is not None:
            run([str(prepare)])
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + command.split(), env=ENV, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        return int(r.stderr.strip().splitlines()[-1]) / 1024.0  # MiB

    def once(self, command: str, cwd: Path, prepare: Path | None = None):
        """Time and peak memory of a single run (for the case that takes minutes)."""
        if prepare is not None:
            run([str(prepare)])
        r = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command.split(), env=ENV, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds, kib = r.stderr.strip().splitlines()[-1].split()
        return float(seconds), 0.0, int(kib) / 1024.0

    def case(self, name, command, cwd, prepare=None, runs=None):
        if runs == 1:
            mean, sd, mib = self.once(command, cwd, prepare)
        else:
            mean, sd = self.time(command, cwd, prepare, runs)
            mib = self.peak(command, cwd, prepare)
        row = {"name": name, "mean": mean, "sd": sd, "mib": mib, "ratio": "", "target": ""}
        self.rows.append(row)
        return row

    def heading(self, text):
        self.rows.append({"heading": text})

    # --- the cases ------------------------------------------------------------------------------
    def archive_cases(self, archives):
        export = self.work / "new-2000.txt"
        run([str(self.bench), "export", "--member", "100000", "--lines", "2000", "--out", str(export)])
        results = {}
        for size in SIZES:
            archive = archives[size]
            mb = archive.stat().st_size / 1e6
            root = self.installation("archive-%d" % size, archive, export)
            work, prepare = root / "work", root / "prepare.sh"
            flag = subprocess.run([str(self.bench), "check"], cwd=work, env=ENV, check=True,
                                  capture_output=True, text=True).stdout.strip()
            if flag != "0":
                sys.exit("the optimization's keys are in the archive of %d records: flag %s" % (size, flag))
            self.heading("Archive check and append, 2,000 cuts, archive of %s records (%.0f MB)" % (f"{size:,}", mb))
            dat = root / "inst" / "_dat" / "alakopa.dat"
            dd = self.case("dd bs=1M (read once: floor)", "dd if=%s of=/dev/null bs=1M" % dat, work)
            grep = self.case("grep -c -F (one fixed text)", "grep -c -F %s %s" % (GREP_TEXT, dat), work)
            alone = self.case("check alone (kestul_bench check)", "%s check" % self.bench, work, prepare)
            alone["ratio"] = "%.2f x dd, %.2f x grep" % (alone["mean"] / dd["mean"], alone["mean"] / grep["mean"])
            # The append ends with the archive flushed to the disk itself (fsync), which the floors do not do.
            check = self.case("check and append (kestul_bench register)", "%s register" % self.bench, work, prepare)
            check["ratio"] = "%.2f x dd, %.2f x grep" % (check["mean"] / dd["mean"], check["mean"] / grep["mean"])
            if size == SIZES[-1]:
                check["target"] = "<= 1.0 x grep: %s" % ("met" if check["mean"] <= grep["mean"] else "MISSED")
            whole = self.case("whole import (kestul)", str(self.kestul), work, prepare)
            self.imports[size] = whole["mib"]
            whole["ratio"] = "%.2f x dd, %.2f x grep" % (whole["mean"] / dd["mean"], whole["mean"] / grep["mean"])
            results[size] = (root, check)
        return results

    def per_key_case(self, results):
        root, check = results[100_000]
        work = root / "work"
        self.heading("One archive pass per key, 100,000 records (the reference)")
        args = "%s per-key" % self.bench
        if self.quick:
            args += " --keys 50"
        row = self.case("per-key method" + (" (first 50 keys, scaled)" if self.quick else ""), args, work,
                        root / "prepare.sh", runs=1)
        if self.quick:
            keys = sum(1 for _ in (root / "inst" / "_tmp" / "simia06.tmp").open("rb"))
            row["mean"] *= keys / 50
            row["name"] += " x %d/50" % keys
        factor = row["mean"] / check["mean"]
        row["ratio"] = "%.0f x check" % factor
        row["target"] = ">= 50 x: %s" % ("met" if factor >= 50 else "MISSED")

    def chain_cases(self):
        for lines, member in [(2000, 100001), (100_000, 100002)]:
            export = self.work / ("chain-%d.txt" % lines)
            run([str(self.bench), "export", "--member", str(member), "--lines", str(lines), "--out", str(export)])
            root = self.installation("chain-%d" % lines, None, export)
            work = root / "work"
            tmp = root / "inst" / "_tmp"
            self.heading("Stage chain, %s lines (%.0f MB)" % (f"{lines:,}", export.stat().st_size / 1e6))
            copy = root / "copy8.sh"
            copy.write_text("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8; do cp %s/simia00.tmp %s/copy$i.tmp; done\n"
                            % (tmp, tmp))
            copy.chmod(0o755)
            floor = self.case("copy the input 8 times (floor)", str(copy), work)
            chain = self.case("seven stages (kestul_bench stages)", "%s stages" % self.bench, work,
                              root / "prepare.sh")
            chain["ratio"] = "%.2f x copies" % (chain["mean"] / floor["mean"])
            if lines == 100_000:
                chain["target"] = "<= 4 x: %s" % ("met" if chain["mean"] <= 4 * floor["mean"] else "MISSED")
            if lines == 100_000:
                big = self.installation("import-100000-1m", self.work / "alakopa-1000000.dat", export)
                self.heading("Largest import: 100,000 cuts against 1,000,000 records")
                row = self.case("whole import (kestul)", str(self.kestul), big / "work", big / "prepare.sh", runs=3)
                self.largest_import = row["mib"]

    def print_table(self):
        print()
        print("%-46s %20s %10s  %-26s %s" % ("case", "time", "peak", "ratio to floor", "target"))
        peaks = []
        for row in self.rows:
            if "heading" in row:
                print(row["heading"])
                continue
            t = row["mean"]
            text = "%.1f ms ± %.1f" % (t * 1e3, row["sd"] * 1e3) if t < 10 else "%.1f s" % t
            if row["sd"] == 0 and t >= 1:
                text = "%.1f s (1 run)" % t
            print("  %-44s %20s %6.1f MiB  %-26s %s" % (row["name"], text, row["mib"], row["ratio"], row["target"]))
            if "kestul" in row["name"]:
                peaks.append(row["mib"])
        if peaks:
            smallest, largest = self.imports[SIZES[0]], self.imports[SIZES[-1]]
            print()
            print("Peak memory: %.1f to %.1f MiB over every case of the import programs (target: under 16 MiB): %s"
                  % (min(peaks), max(peaks), "met" if max(peaks) < 16 else "MISSED"))
            print("  import of 2,000 cuts: %.1f MiB with %s records, %.1f MiB with %s (target: the same): %s"
                  % (smallest, f"{SIZES[0]:,}", largest, f"{SIZES[-1]:,}",
                     "met" if abs(largest - smallest) <= 1 else "MISSED"))
            if hasattr(self, "largest_import"):
                print("  import of 100,000 cuts with %s records: %.1f MiB (the key list is looked up in batches"
                      " of bounded size)" % (f"{SIZES[-1]:,}", self.largest_import))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--quick", action="store_true", help="per-key method on 50 keys, scaled")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    bench = Bench(args.build.resolve(), args.work.resolve(), args.runs, args.quick)
    archives = bench.archives()
    results = bench.archive_cases(archives)
    bench.per_key_case(results)
    bench.chain_cases()
    bench.print_table()


if __name__ == "__main__":
    main()

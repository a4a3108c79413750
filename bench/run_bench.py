#!/usr/bin/env python3
"""Benchmarks of the import, run by scripts/bench.sh: times with hyperfine (warm cache), peak memory
with /usr/bin/time, and each case's ratio to its floor measured in the same run.

Inputs, made once and kept in the work folder:
  - the cut archive of 10,000,000 records: the exports of a series of sample jobs of 2,000 cuts each,
    put through the seven stages by kestul_bench and appended one field to a line as the import does;
    the archives of 10,000, 100,000 and 1,000,000 records are its first records;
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
LARGEST = 10_000_000
# Texts that no record holds, so grep reads the whole archive: the first makes grep look at many
# places closely (its bytes are common in the archive), the second lets it skip through fast.
GREP_SLOW = "KEY-NOT-IN-ARCHIVE"
GREP_FAST = "no such needle"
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
        self.targets = []  # one line per target: met or missed, with its figure

    # --- inputs ---------------------------------------------------------------------------------
    def archives(self):
        stamp = self.work / "archive.stamp"
        big = self.work / ("alakopa-%d.dat" % LARGEST)
        if not (big.exists() and stamp.exists() and stamp.read_text() == SERIES):
            print("making the archive of %s records (once, a minute or two; kept in %s)" % (f"{LARGEST:,}", self.work),
                  flush=True)
            for old in self.work.glob("alakopa-*.dat"):
                old.unlink()
            run([str(self.bench), "archive", "--records", str(LARGEST), "--lines", "2000", "--out", str(big)])
            stamp.write_text(SERIES)
        paths = {LARGEST: big}
        for size in SIZES:
            path = self.work / ("alakopa-%d.dat" % size)
            if not path.exists():
                with path.open("wb") as dst:
                    run(["head", "-n", str(size * 33), str(big)], stdout=dst)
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
        else:
            # Without this the next run would find the records of the one before in the archive.
            lines.append("rm -f inst/_dat/alakopa.dat inst/_dat/ALAKOPA.DAT")
        lines.append("sync")
        prepare.write_text("\n".join(lines) + "\n")
        prepare.chmod(0o755)
        return root

    # --- measuring ------------------------------------------------------------------------------
    def time(self, command: str, cwd: Path, prepare: Path | None = None, runs: int | None = None):
        out = self.work / "hyperfine.json"
        cmd = ["hyperfine", "-N", "-i", "--style", "none", "--export-json", str(out), "-w", "1",
               "-r", str(runs or self.runs)]
        # Every timed run starts with nothing waiting to be written out.
        cmd += ["--prepare", str(prepare) if prepare is not None else "sync"]
        cmd.append(command)
        subprocess.run(cmd, check=True, env=ENV, cwd=cwd, stdout=subprocess.DEVNULL)
        result = json.loads(out.read_text())["results"][0]
        return result["mean"], result.get("stddev") or 0.0, result["user"] + result["system"]

    def peak(self, command: str, cwd: Path, prepare: Path | None = None):
        run([str(prepare)] if prepare is not None else ["sync"])
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + command.split(), env=ENV, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        return int(r.stderr.strip().splitlines()[-1]) / 1024.0  # MiB

    def once(self, command: str, cwd: Path, prepare: Path | None = None):
        """Time and peak memory of a single run (for the case that takes minutes)."""
        run([str(prepare)] if prepare is not None else ["sync"])
        r = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M"] + command.split(), env=ENV, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds, user, system, kib = r.stderr.strip().splitlines()[-1].split()
        return float(seconds), 0.0, float(user) + float(system), int(kib) / 1024.0

    def case(self, name, command, cwd, prepare=None, runs=None):
        if runs == 1:
            mean, sd, cpu, mib = self.once(command, cwd, prepare)
        else:
            mean, sd, cpu = self.time(command, cwd, prepare, runs)
            mib = self.peak(command, cwd, prepare)
        row = {"name": name, "mean": mean, "sd": sd, "cpu": cpu, "mib": mib, "ratio": "", "target": ""}
        self.rows.append(row)
        return row

    def heading(self, text):
        self.rows.append({"heading": text})

    # --- the cases ------------------------------------------------------------------------------
    def target(self, what, ok, figure):
        self.targets.append("%-62s %s (%s)" % (what, "met" if ok else "MISSED", figure))

    def floors(self, dat: Path, work: Path):
        """dd (the floor of every verdict) and grep with both texts, over one archive."""
        dd = self.case("dd bs=1M (read once: the floor)", "dd if=%s of=/dev/null bs=1M" % dat, work)
        for label, text in [("looks closely", GREP_SLOW), ("skips fast", GREP_FAST)]:
            row = self.case("grep -c -F '%s' (%s)" % (text, label), "grep -c -F %s %s" % (text, dat), work)
            row["ratio"] = "%.2f x dd" % (row["mean"] / dd["mean"])
        return dd

    def against(self, row, floor, what="dd"):
        row["ratio"] = "%.2f x %s" % (row["mean"] / floor["mean"], what)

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
            dd = self.floors(root / "inst" / "_dat" / "alakopa.dat", work)
            alone = self.case("check alone (kestul_bench check)", "%s check" % self.bench, work, prepare)
            self.against(alone, dd)
            # The append ends with the archive flushed to the disk itself (fsync), which the floors do not do.
            check = self.case("check and append (kestul_bench register)", "%s register" % self.bench, work, prepare)
            self.against(check, dd)
            whole = self.case("whole import (kestul)", str(self.kestul), work, prepare)
            self.against(whole, dd)
            self.imports[size] = whole["mib"]
            if size == SIZES[-1]:
                self.target("whole import, 2,000 cuts against %s records: <= 2 x dd" % f"{size:,}",
                            whole["mean"] <= 2 * dd["mean"], "%.2f x dd: %.1f ms against %.1f ms; CPU %.1f ms"
                            % (whole["mean"] / dd["mean"], whole["mean"] * 1e3, dd["mean"] * 1e3, whole["cpu"] * 1e3))
            results[size] = (root, alone)
        return results

    def large_case(self, archives):
        """100,000 cuts against the largest archive: what the check adds to the same import into an
        empty archive, against one dd read of the archive."""
        export = self.chain_export(100_000)
        self.heading("Large times large: 100,000 cuts against %s records (%.1f GB)"
                     % (f"{LARGEST:,}", archives[LARGEST].stat().st_size / 1e9))
        empty = self.installation("large-empty", None, export)
        full = self.installation("large-%d" % LARGEST, archives[LARGEST], export)
        dd = self.floors(full / "inst" / "_dat" / "alakopa.dat", full / "work")
        alone = self.case("check alone (kestul_bench check)", "%s check" % self.bench, full / "work",
                          full / "prepare.sh", runs=3)
        self.against(alone, dd)
        base = self.case("whole import into an empty archive (kestul)", str(self.kestul), empty / "work",
                         empty / "prepare.sh", runs=3)
        whole = self.case("whole import against the archive (kestul)", str(self.kestul), full / "work",
                          full / "prepare.sh", runs=3)
        added = whole["mean"] - base["mean"]
        whole["ratio"] = "+%.2f x dd on the empty case" % (added / dd["mean"])
        self.largest_import = whole["mib"]
        self.target("100,000 cuts against %s records: added <= 2 x dd" % f"{LARGEST:,}", added <= 2 * dd["mean"],
                    "%.2f x dd: %.2f s added to %.2f s, dd %.2f s; CPU added %.2f s"
                    % (added / dd["mean"], added, base["mean"], dd["mean"], whole["cpu"] - base["cpu"]))
        self.target("memory of that import: under 16 MiB", whole["mib"] < 16, "%.1f MiB" % whole["mib"])

    def per_key_case(self, results):
        root, alone = results[100_000]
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
            row["cpu"] *= keys / 50
            row["name"] += " x %d/50" % keys
        factor = row["mean"] / alone["mean"]
        row["ratio"] = "%.0f x the one-pass check alone" % factor
        self.target("per-key method / one-pass check alone, 100,000 records: >= 50 x", factor >= 50,
                    "%.0f x" % factor)

    def chain_export(self, lines):
        export = self.work / ("chain-%d.txt" % lines)
        if not export.exists():
            member = {2000: 100001, 100_000: 100002}[lines]
            run([str(self.bench), "export", "--member", str(member), "--lines", str(lines), "--out", str(export)])
        return export

    def chain_cases(self):
        for lines in [2000, 100_000]:
            export = self.chain_export(lines)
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
            self.against(chain, floor, "copies")
            if lines == 100_000:
                self.target("stage chain, 100,000 lines: <= 2 x eight copies", chain["mean"] <= 2 * floor["mean"],
                            "%.2f x: %.0f ms against %.0f ms" % (chain["mean"] / floor["mean"], chain["mean"] * 1e3,
                                                                 floor["mean"] * 1e3))

    def print_table(self):
        print()
        # Wall time is what the operator waits for; CPU time (user and system, all threads) shows what a
        # run spread over several threads costs the machine.
        print("%-52s %16s %10s %10s  %s" % ("case", "time", "cpu", "peak", "ratio"))
        peaks = []
        for row in self.rows:
            if "heading" in row:
                print(row["heading"])
                continue
            t = row["mean"]
            text = "%.1f ms ± %.1f" % (t * 1e3, row["sd"] * 1e3) if t < 1 else "%.2f s ± %.2f" % (t, row["sd"])
            cpu = "%.1f ms" % (row["cpu"] * 1e3) if row["cpu"] < 1 else "%.2f s" % row["cpu"]
            print("  %-50s %16s %10s %6.1f MiB  %s" % (row["name"], text, cpu, row["mib"], row["ratio"]))
            if "kestul" in row["name"]:
                peaks.append(row["mib"])
        if peaks and self.imports:
            # An archive of a few MiB is read on one thread, a longer one in pieces on several: memory
            # must not grow with the archive from there on, and the step between the two is shown.
            small, middle, large = (self.imports[size] for size in SIZES)
            self.target("peak memory of every import case: under 16 MiB", max(peaks) < 16,
                        "%.1f to %.1f MiB" % (min(peaks), max(peaks)))
            self.target("import of 2,000 cuts: as much memory with %s records as with %s" % (f"{SIZES[-1]:,}", f"{SIZES[1]:,}"),
                        abs(large - middle) <= 1,
                        "%.1f and %.1f MiB, both read in pieces; %.1f MiB with %s records, read on one thread"
                        % (large, middle, small, f"{SIZES[0]:,}"))
        print()
        print("Targets (every ratio against a floor measured in this run):")
        for line in self.targets:
            print("  " + line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--quick", action="store_true", help="per-key method on 50 keys, scaled")
    parser.add_argument("--only", choices=["archive", "chain", "large"], help="one group of cases")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    bench = Bench(args.build.resolve(), args.work.resolve(), args.runs, args.quick)
    archives = bench.archives()
    if args.only in (None, "archive"):
        results = bench.archive_cases(archives)
        bench.per_key_case(results)
    if args.only in (None, "chain"):
        bench.chain_cases()
    if args.only in (None, "large"):
        bench.large_case(archives)
    bench.print_table()


if __name__ == "__main__":
    main()

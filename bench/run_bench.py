#!/usr/bin/env python3
"""Benchmarks of the import, run by scripts/bench.sh (see bench/README.md).

Every figure comes from paired rounds: a round runs the floor and every case of its group once each,
in an order that turns by one place from round to round, and each case's ratio is taken to the floor
of its own round; the table shows the medians of those per-round ratios. Each run is started with
posix_spawn and reaped with wait4, which gives its wall time, its CPU time (user and system, of every
thread and of every child it waited for, vardo.exe that replaces it included) and its peak resident
size; bench_spawn (bench/bench_spawn_main.cpp) does that, a small program of its own, for a process
started by posix_spawn inherits the peak resident size of the one that starts it (bench_rounds.py).
Every timed import is checked: exit status 0, the stick file gone, and the archive grown by exactly the
records of the export, byte for byte; a check that fails stops the bench with the cause.

Runs on two cores and on one are started with that affinity mask, as `taskset -c 0,1` starts them.

The floor is dd on the archive as a workshop PC holds it: the archive dropped from the page cache
(fsync, then posix_fadvise DONTNEED) and read back from disk once before the rounds; the table prints
how much of it is resident then. The cold case drops it again before every run of the round.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

from bench_rounds import (COMPARED, ENV, Arm, BenchFailure, Installation, Measure, drop_from_cache, read_once,
                          resident, run)

SERIES = "series 4242, 2000 cuts an export, v1"
SIZES = [30, 10_000, 100_000, 1_000_000]
LARGEST = 10_000_000


class Bench:
    def __init__(self, args):
        self.build = args.build.resolve()
        self.tools = (args.tools or args.build).resolve()
        self.work = args.work.resolve()
        self.rounds = args.rounds
        self.kestul = str(self.build / "kestul")
        self.kestul_bench = str(self.build / "bench" / "kestul_bench")
        self.spawner = str(self.tools / "bench" / "bench_spawn")
        self.compare = args.compare.resolve() if args.compare else None
        self.two = set(int(c) for c in args.two_cores.split(","))
        self.one = set(int(c) for c in args.one_core.split(","))
        self.rows = []
        self.targets = []
        self.notes = []
        self.peaks = {}

    # --- inputs ---------------------------------------------------------------------------------
    def archives(self):
        stamp = self.work / "archive.stamp"
        big = self.work / ("alakopa-%d.dat" % LARGEST)
        if not (big.exists() and stamp.exists() and stamp.read_text() == SERIES):
            print("making the archive of %s records (once, a few minutes; kept in %s)" % (f"{LARGEST:,}", self.work),
                  flush=True)
            for old in self.work.glob("alakopa-*.dat"):
                old.unlink()
            run([str(self.tools / "bench" / "kestul_bench"), "archive", "--records", str(LARGEST), "--lines", "2000",
                 "--out", str(big)])
            stamp.write_text(SERIES)
        paths = {LARGEST: big}
        for size in SIZES:
            path = self.work / ("alakopa-%d.dat" % size)
            if not path.exists():
                with path.open("wb") as dst:
                    run(["head", "-n", str(size * 33), str(big)], stdout=dst)
            paths[size] = path
        return paths

    def export(self, name, member, lines, shape="sample"):
        path = self.work / name
        if not path.exists():
            run([str(self.tools / "bench" / "kestul_bench"), "export", "--member", str(member), "--lines", str(lines),
                 "--shape", shape, "--out", str(path)])
        return path

    # --- measuring ------------------------------------------------------------------------------
    def spawn(self, arm: Arm) -> Measure:
        """One run through bench_spawn, which starts it with posix_spawn and reaps it with wait4."""
        err = self.work / "stderr.txt"
        cmd = [self.spawner, "--err", str(err)]
        if arm.cpus:
            cmd += ["--cpus", ",".join(map(str, sorted(arm.cpus)))]
        out = subprocess.run(cmd + ["--"] + arm.argv, cwd=arm.cwd, env=dict(ENV, **arm.env), capture_output=True,
                             text=True)
        if out.returncode != 0:
            raise BenchFailure("%s: bench_spawn failed: %s" % (arm.name, out.stderr.strip()))
        wall, cpu, rss, code = out.stdout.split()
        text = err.read_text(errors="replace")[-2000:] if err.exists() else ""
        return Measure(float(wall), float(cpu), int(rss), int(code), text)

    def group(self, arms, rounds):
        """Paired rounds: each round runs every arm once, the order turned by one place each round."""
        out = {arm.name: [] for arm in arms}
        for r in range(rounds):
            k = r % len(arms)
            for arm in arms[k:] + arms[:k]:
                if arm.before:
                    arm.before()
                m = self.spawn(arm)
                if arm.check:
                    arm.check(m, arm.name)
                elif m.status != 0:
                    raise BenchFailure("%s: exit status %d\n%s" % (arm.name, m.status, m.err))
                out[arm.name].append(m)
        return out

    # --- the table ------------------------------------------------------------------------------
    def heading(self, text):
        self.rows.append(("heading", text))

    def row(self, name, ms, floor=None, what="dd", cpu_ratio=True):
        """A case's medians, and the medians of its per-round ratios to the floor's wall time."""
        wall = statistics.median(m.wall for m in ms)
        cpu = statistics.median(m.cpu for m in ms)
        mib = max(m.mib for m in ms)
        ratio = ""
        figures = {}
        if floor is not None:
            rw = [m.wall / f.wall for m, f in zip(ms, floor)]
            rc = [m.cpu / f.wall for m, f in zip(ms, floor)]
            figures = {"wall": statistics.median(rw), "cpu": statistics.median(rc),
                       "wall_range": (min(rw), max(rw)), "cpu_range": (min(rc), max(rc))}
            ratio = "wall %.2f x %s [%.2f-%.2f]" % (figures["wall"], what, *figures["wall_range"])
            if cpu_ratio:
                ratio += ", CPU %.2f x [%.2f-%.2f]" % (figures["cpu"], *figures["cpu_range"])
        self.rows.append(("row", name, wall, cpu, mib, ratio))
        return figures

    def target(self, what, figure, limit, detail=""):
        ok = figure <= limit
        self.targets.append("%-58s %-6s %.2f (limit %.2f)%s" % (what, "met" if ok else "MISSED", figure, limit,
                                                              "; " + detail if detail else ""))

    def note(self, text):
        self.notes.append(text)

    def settle(self, path: Path):
        """The archive as a workshop PC holds it: read back from disk once."""
        drop_from_cache(path)
        read_once(path)
        return resident(path)

    def twin(self, arm: Arm) -> Arm:
        """The same case run by the programs of the --compare build, in the same rounds."""
        argv = list(arm.argv)
        argv[0] = argv[0].replace(str(self.build), str(self.compare))
        return Arm(arm.name + " [" + COMPARED + "]", argv, arm.cwd, arm.cpus, arm.before, arm.check, arm.env)

    def with_twins(self, arms, which):
        """`arms` with, when there is a --compare build, twins of the arms named in `which` behind them."""
        if self.compare is None:
            return arms
        return arms + [self.twin(a) for a in arms if a.name in which]

    def level(self, arm: Arm, level: str) -> Arm:
        """The same case with the block scans held to one instruction-set level (SUITE_BLOCKS)."""
        return Arm(arm.name + ", SUITE_BLOCKS=" + level, arm.argv, arm.cwd, arm.cpus, arm.before, arm.check,
                   dict(arm.env, SUITE_BLOCKS=level))

    def level_verdicts(self, res, base_name, what):
        """Each wider instruction set against the one below it, in CPU time, per round."""
        names = {lv: base_name + ("" if lv == "avx2" else ", SUITE_BLOCKS=" + lv) for lv in ("portable", "sse2", "avx2")}
        if not all(n in res for n in names.values()):
            return
        for wide, narrow in [("avx2", "sse2"), ("sse2", "portable")]:
            ratios = [n.cpu / w.cpu for w, n in zip(res[names[wide]], res[names[narrow]])]
            figure = statistics.median(ratios)
            self.note("%s: %s is %.2f x faster than %s in CPU time [%.2f-%.2f]: %s" % (
                what, wide, figure, narrow, min(ratios), max(ratios),
                "kept (>= 1.2 x)" if figure >= 1.2 else "NOT worth keeping (< 1.2 x)"))

    def dd(self, path: Path, cwd: Path, name="dd bs=1M (the floor)", before=None):
        return Arm(name, ["/usr/bin/dd", "if=%s" % path, "of=/dev/null", "bs=1M"], cwd, before=before)

    # --- the cases ------------------------------------------------------------------------------
    def archive_cases(self, archives):
        export = self.export("new-2000.txt", 100000, 2000)
        million = 1_000_000
        inst = Installation(self, "archive-%d" % million, archives[million], export)
        small = Installation(self, "archive-30", archives[30], export)
        flag = subprocess.run([self.kestul_bench, "check"], cwd=inst.work, env=ENV, check=True,
                              capture_output=True, text=True).stdout.strip()
        if flag != "0":
            raise BenchFailure("the optimization's keys are in the archive of %d records: flag %s" % (million, flag))
        mb = inst.size / 1e6
        cache = self.settle(inst.archive)
        self.heading("2,000 cuts against %s records (%.0f MB; archive read back from disk once: %s)"
                     % (f"{million:,}", mb, cache))

        def check_alone(m, what):
            if m.status != 0:
                raise BenchFailure("%s: exit status %d\n%s" % (what, m.status, m.err))

        check = Arm("the check alone (kestul_bench check)", [self.kestul_bench, "check"], inst.work, None, os.sync,
                    check_alone)
        arms = [
            self.dd(inst.archive, inst.work, before=os.sync),
            Arm("whole import, all cores", [self.kestul], inst.work, None, inst.prepare, inst.check_import),
            Arm("whole import, 2 cores (%s)" % ",".join(map(str, sorted(self.two))), [self.kestul], inst.work,
                self.two, inst.prepare, inst.check_import),
            Arm("whole import, 1 core (%s)" % ",".join(map(str, sorted(self.one))), [self.kestul], inst.work,
                self.one, inst.prepare, inst.check_import),
            check,
            Arm("fixed cost: the import into a 30-record archive", [self.kestul], small.work, None, small.prepare,
                small.check_import),
        ]
        arms = self.with_twins(arms, {a.name for a in arms[1:]})
        arms += [self.level(check, "sse2"), self.level(check, "portable")]
        res = self.group(arms, self.rounds)
        floor = res[arms[0].name]
        self.row(arms[0].name, floor)
        f_all = self.row(arms[1].name, res[arms[1].name], floor)
        f_two = self.row(arms[2].name, res[arms[2].name], floor)
        f_one = self.row(arms[3].name, res[arms[3].name], floor)
        f_check = self.row(arms[4].name, res[arms[4].name], floor)
        f_fixed = self.row(arms[5].name, res[arms[5].name], floor)
        for arm in arms[6:]:
            self.row(arm.name, res[arm.name], floor)
        for arm in arms[1:4] + arms[5:6]:
            self.peaks[arm.name] = max(m.mib for m in res[arm.name])
        self.level_verdicts(res, check.name, "the check alone, 2,000 cuts vs 1M records")
        self.peaks["2,000 cuts, %s records" % f"{million:,}"] = max(m.mib for m in res[arms[1].name])
        dd_cpu = statistics.median(m.cpu for m in floor) / mb * 1e3
        check_cpu = statistics.median(m.cpu for m in res[arms[4].name]) / mb * 1e3
        self.note("the check's CPU time per MB of archive: %.3f ms/MB against dd's %.3f ms/MB (%.2f x; dd's wall "
                  "%.3f ms/MB)" % (check_cpu, dd_cpu, check_cpu / dd_cpu,
                                   statistics.median(m.wall for m in floor) / mb * 1e3))
        self.target("CPU of the whole import / dd (2,000 vs 1M)", f_all["cpu"], 3.0)
        self.target("wall, all cores / dd", f_all["wall"], 2.0)
        self.target("wall, 2 cores / dd", f_two["wall"], 2.5)
        self.target("wall, 1 core / dd", f_one["wall"], 3.5)
        self.target("fixed cost: CPU of the import into 30 records / dd", f_fixed["cpu"], 0.75,
                    "wall %.2f x" % f_fixed["wall"])
        self.fixed_cost_counts(small)
        return f_check

    def fixed_cost_counts(self, small):
        """Flushes and program starts of the import into the 30-record archive (one run under strace)."""
        if not shutil.which("strace"):
            return
        small.prepare()
        out = self.work / "strace.txt"
        subprocess.run(["strace", "-f", "-c", "-o", str(out), "-e", "trace=fsync,fdatasync,execve,clone,clone3,vfork",
                        self.kestul], cwd=small.work, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = {}
        for line in out.read_text().splitlines():
            parts = line.split()
            if len(parts) >= 5 and parts[-1] in ("fsync", "fdatasync", "execve", "clone", "clone3", "vfork"):
                counts[parts[-1]] = int(parts[3])
        self.note("the import into 30 records makes %d fsync, %d fdatasync, %d execve, %d clone/clone3/vfork"
                  % (counts.get("fsync", 0), counts.get("fdatasync", 0), counts.get("execve", 0),
                     counts.get("clone", 0) + counts.get("clone3", 0) + counts.get("vfork", 0)))

    def smaller_cases(self, archives):
        export = self.export("new-2000.txt", 100000, 2000)
        for size in [10_000, 100_000]:
            inst = Installation(self, "archive-%d" % size, archives[size], export)
            cache = self.settle(inst.archive)
            self.heading("2,000 cuts against %s records (%.0f MB; %s)" % (f"{size:,}", inst.size / 1e6, cache))
            arms = [self.dd(inst.archive, inst.work, before=os.sync),
                    Arm("whole import, all cores", [self.kestul], inst.work, None, inst.prepare, inst.check_import)]
            arms = self.with_twins(arms, {arms[1].name})
            res = self.group(arms, max(3, self.rounds // 2))
            floor = res[arms[0].name]
            for arm in arms:
                self.row(arm.name, res[arm.name], None if arm is arms[0] else floor)
            self.peaks["2,000 cuts, %s records" % f"{size:,}"] = max(m.mib for m in res[arms[1].name])

    def cold_case(self, archives):
        million = 1_000_000
        export = self.export("new-2000.txt", 100000, 2000)
        inst = Installation(self, "cold-%d" % million, archives[million], export)
        self.heading("Cold archive: dropped from the page cache before every run (2,000 cuts, %s records)"
                     % f"{million:,}")

        def cold_import():
            inst.prepare()
            drop_from_cache(inst.archive)

        arms = [self.dd(inst.archive, inst.work, "dd bs=1M, cold", lambda: (os.sync(), drop_from_cache(inst.archive))),
                Arm("whole import, cold", [self.kestul], inst.work, None, cold_import, inst.check_import)]
        arms = self.with_twins(arms, {arms[1].name})
        res = self.group(arms, self.rounds)
        floor = res[arms[0].name]
        self.row(arms[0].name, floor)
        f = self.row(arms[1].name, res[arms[1].name], floor, "cold dd")
        for arm in arms[2:]:
            self.row(arm.name, res[arm.name], floor, "cold dd")
        self.target("cold: wall of the import / cold dd", f["wall"], 1.2)

    def large_case(self, archives):
        export = self.export("chain-100000.txt", 100002, 100_000)
        empty = Installation(self, "large-empty", None, export)
        full = Installation(self, "large-%d" % LARGEST, archives[LARGEST], export)
        cache = self.settle(full.archive)
        self.heading("100,000 cuts against %s records (%.1f GB; %s), and into an empty archive"
                     % (f"{LARGEST:,}", full.size / 1e9, cache))
        arms = [self.dd(full.archive, full.work, before=os.sync),
                Arm("whole import into an empty archive", [self.kestul], empty.work, None, empty.prepare,
                    empty.check_import),
                Arm("whole import against the archive", [self.kestul], full.work, None, full.prepare,
                    full.check_import)]
        arms = self.with_twins(arms, {arms[1].name, arms[2].name})
        res = self.group(arms, max(3, self.rounds // 4))
        floor = res[arms[0].name]
        self.row(arms[0].name, floor)
        for arm in arms[1:]:
            self.row(arm.name, res[arm.name], floor)
        if self.compare is not None:
            e, f = res[arms[3].name], res[arms[4].name]
            self.note("before: CPU added by the archive / dd (100,000 vs 10M): %.2f x" % statistics.median(
                [(b.cpu - a.cpu) / d.wall for a, b, d in zip(e, f, floor)]))
        added_cpu = [(f.cpu - e.cpu) / d.wall for f, e, d in zip(res[arms[2].name], res[arms[1].name], floor)]
        added_wall = [(f.wall - e.wall) / d.wall for f, e, d in zip(res[arms[2].name], res[arms[1].name], floor)]
        self.target("CPU added by the archive / dd (100,000 vs 10M)", statistics.median(added_cpu), 3.0,
                    "wall added %.2f x" % statistics.median(added_wall))
        self.peaks["100,000 cuts, %s records" % f"{LARGEST:,}"] = max(m.mib for m in res[arms[2].name])
        self.peaks["100,000 cuts, empty archive"] = max(m.mib for m in res[arms[1].name])

    def chain_cases(self):
        for shape, member in [("sample", 100002), ("dense", 100003)]:
            export = self.export("chain-100000-%s.txt" % shape, member, 100_000, shape)
            inst = Installation(self, "chain-%s" % shape, None, export)
            tmp = inst.root / "inst" / "_tmp"
            reference = (tmp / "simia07.tmp").stat().st_size
            self.heading("Stage chain, 100,000 lines of the %s shape (%.0f MB)" % (shape, len(inst.export) / 1e6))
            copy = inst.root / "copy8.sh"
            copy.write_text("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8; do cp %s/simia00.tmp %s/copy$i.tmp; done\n"
                            % (tmp, tmp))
            copy.chmod(0o755)
            # The stages write their files over the last import's where they stand (no emptying first),
            # so the same copies made that way are shown beside, the copies of the round before written
            # over by dd: against them the chain's own work shows, not the emptying that cp pays for.
            over = inst.root / "copy8-over.sh"
            over.write_text("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8; do dd if=%s/simia00.tmp of=%s/copy$i.tmp bs=1M "
                            "conv=notrunc status=none; done\n" % (tmp, tmp))
            over.chmod(0o755)
            subprocess.run([str(copy)], check=True)

            def check_chain(m, what, tmp=tmp, reference=reference):
                if m.status != 0 or (tmp / "simia07.tmp").stat().st_size != reference:
                    raise BenchFailure("%s: exit status %d, simia07.tmp of %d bytes, not %d\n%s"
                                       % (what, m.status, (tmp / "simia07.tmp").stat().st_size, reference, m.err))

            stages = Arm("seven stages (kestul_bench stages)", [self.kestul_bench, "stages"], inst.work, None,
                         inst.prepare, check_chain)
            overArm = Arm("copy it 8 times over the copies before (dd conv=notrunc)", [str(over)], inst.work,
                          before=os.sync)
            arms = [Arm("copy the input 8 times (cp; the floor)", [str(copy)], inst.work, before=os.sync), stages,
                    overArm]
            arms = self.with_twins(arms, {stages.name})
            res = self.group(arms, self.rounds)
            floor = res[arms[0].name]
            self.row(arms[0].name, floor)
            f = self.row(arms[1].name, res[arms[1].name], floor, "copies")
            for arm in arms[2:]:
                self.row(arm.name, res[arm.name], floor, "copies")
            self.target("stage chain, %s shape / eight copies" % shape, f["wall"], 1.5,
                        "CPU %.2f x" % f["cpu"])
            against = [m.wall / o.wall for m, o in zip(res[stages.name], res[overArm.name])]
            against_cpu = [m.cpu / o.cpu for m, o in zip(res[stages.name], res[overArm.name])]
            self.target("stage chain, %s shape / eight copies written over the copies before" % shape,
                        statistics.median(against), 1.5, "CPU %.2f x" % statistics.median(against_cpu))

    # --- the report -----------------------------------------------------------------------------
    def print_table(self, started_load):
        print()
        print("machine: %d processors online, %d in this process's mask; load average %s at the start, %s at the end"
              % (os.cpu_count(), len(os.sched_getaffinity(0)), started_load, loadavg_text()))
        print("programs: %s; %d rounds a group (the large case fewer)" % (self.build, self.rounds))
        if self.compare is not None:
            print("[%s]: %s, run in the same rounds" % (COMPARED, self.compare))
        print()
        print("%-58s %10s %10s %9s  %s" % ("case (medians of the rounds)", "wall", "CPU", "peak", "per-round ratios: median [range]"))
        for row in self.rows:
            if row[0] == "heading":
                print(row[1])
                continue
            _, name, wall, cpu, mib, ratio = row
            fmt = lambda t: "%.1f ms" % (t * 1e3) if t < 1 else "%.2f s" % t
            print("  %-56s %10s %10s %5.1f MiB  %s" % (name, fmt(wall), fmt(cpu), mib, ratio))
        if self.peaks:
            top = max(self.peaks.values())
            self.target("peak memory of every import case (MiB)", top, 15.99,
                        ", ".join("%s %.1f" % (k, v) for k, v in self.peaks.items() if "cuts," in k))
            flat = [v for k, v in self.peaks.items() if k.endswith(" records") and not k.endswith(" 10,000 records")]
            if len(flat) > 1:
                self.target("peak memory flat: largest less smallest, 100,000 to 10M records (MiB)",
                            max(flat) - min(flat), 1.0)
        print()
        for text in self.notes:
            print("  " + text)
        print()
        print("Targets (each a median of per-round ratios to the floor of its own round):")
        for line in self.targets:
            print("  " + line)


def loadavg_text():
    return " ".join("%.2f" % x for x in os.getloadavg())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path, help="the build whose programs are timed")
    parser.add_argument("--tools", type=Path, help="the build that makes the inputs (default: --build)")
    parser.add_argument("--compare", type=Path, help="another build whose programs run in the same rounds")
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--two-cores", default="0,1")
    parser.add_argument("--one-core", default="0")
    parser.add_argument("--only", action="append", choices=["archive", "smaller", "cold", "chain", "large"],
                        help="one group of cases (may be given more than once)")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    bench = Bench(args)
    started = loadavg_text()
    only = set(args.only or ["archive", "smaller", "cold", "chain", "large"])
    try:
        archives = bench.archives()
        if "archive" in only:
            bench.archive_cases(archives)
        if "smaller" in only:
            bench.smaller_cases(archives)
        if "cold" in only:
            bench.cold_case(archives)
        if "chain" in only:
            bench.chain_cases()
        if "large" in only:
            bench.large_case(archives)
    except BenchFailure as failure:
        print("\nBENCH FAILED: %s" % failure, file=sys.stderr)
        print("No verdict: a timed run did not do what it was timed for.", file=sys.stderr)
        sys.exit(1)
    bench.print_table(started)


if __name__ == "__main__":
    main()

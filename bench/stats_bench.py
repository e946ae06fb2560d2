#!/usr/bin/env python3
"""Times `vorlane stats` on the synthetic corpus against `msgfmt --statistics`.

Generates the corpus of gen_corpus.py (unless it is there already), then runs
`vorlane stats` over it and `msgfmt --statistics -o /dev/null` once per `.po`
file, sequentially, on the same catalogs. Best of --runs for each side; wall
and CPU times (user + system of the child processes) and the ratios are
printed.
"""
import argparse
import glob
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_of(runs, action):
    best_wall = best_cpu = None
    for _ in range(runs):
        cpu_before = children_cpu()
        start = time.perf_counter()
        action()
        wall = time.perf_counter() - start
        cpu = children_cpu() - cpu_before
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vorlane", default=os.path.join(HERE, "..", "build", "vorlane"))
    parser.add_argument("--out", default=os.path.join(HERE, "out", "corpus"))
    parser.add_argument("--mb", type=float, default=20.0, help="catalog size, as gen_corpus.py")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    if not os.path.isdir(os.path.join(args.out, "locales")):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), args.out, "--mb", str(args.mb)],
                       check=True)
    # The corpus is its own project root.
    with open(os.path.join(args.out, "setup.py"), "w") as f:
        f.write("")
    catalogs = sorted(glob.glob(os.path.join(args.out, "locales", "*", "LC_MESSAGES", "*.po")))
    vorlane = os.path.abspath(args.vorlane)

    def run_vorlane():
        subprocess.run([vorlane, "stats", args.out], stdout=subprocess.DEVNULL, check=True)

    def run_msgfmt():
        for path in catalogs:
            subprocess.run(["msgfmt", "--statistics", "-o", os.devnull, path], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

    vorlane_wall, vorlane_cpu = best_of(args.runs, run_vorlane)
    msgfmt_wall, msgfmt_cpu = best_of(args.runs, run_msgfmt)
    print(f"{len(catalogs)} catalogs")
    print(f"vorlane stats: {vorlane_wall * 1000:.0f} ms wall, {vorlane_cpu * 1000:.0f} ms CPU")
    print(f"msgfmt --statistics x{len(catalogs)}: {msgfmt_wall * 1000:.0f} ms wall, {msgfmt_cpu * 1000:.0f} ms CPU")
    print(f"ratio vorlane / msgfmt: {vorlane_wall / msgfmt_wall:.2f} wall (target: at most 0.25), "
          f"{vorlane_cpu / msgfmt_cpu:.2f} CPU")


if __name__ == "__main__":
    main()

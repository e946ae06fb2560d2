#!/usr/bin/env python3
"""Times `vorlane check` on a synthetic project against `msgfmt -c` on its catalogs.

The project is the catalog corpus of gen_corpus.py plus generated Python
sources that call gettext on the templates' messages (and on a few ids that
no catalog holds). vorlane's whole check (sources, catalogs, all rules, the
report) is timed against `msgfmt -c` run once per ".po" file, sequentially,
on the same catalogs; the ratio is what matters, not the absolute times.

    cmake --build build && bench/check_bench.py --vorlane build/vorlane
"""

import argparse
import glob
import os
import re
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def pot_messages(path):
    """(context, msgid, plural) of every entry of a template written by gen_corpus.py."""
    messages = []
    entry = {}
    key = None
    string = re.compile(r'^(msgctxt|msgid|msgid_plural|msgstr(?:\[\d+\])?) (".*")$')

    def value(quoted):
        return bytes(quoted[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")

    def flush():
        if entry.get("msgid"):
            messages.append((entry.get("msgctxt"), entry["msgid"], entry.get("msgid_plural")))

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = string.match(line)
            if m:
                key = m.group(1)
                if key == "msgctxt":
                    flush()
                    entry = {}
                elif key == "msgid" and "msgid" in entry:
                    flush()
                    entry = {}
                entry[key] = value(m.group(2))
            elif line.startswith('"') and key:
                entry[key] += value(line)
            elif not line.strip():
                key = None
    flush()
    return messages


def py_string(text):
    return repr(text)


def write_sources(root, messages, files):
    per_file = max(1, len(messages) // files + 1)
    os.makedirs(os.path.join(root, "app"), exist_ok=True)
    with open(os.path.join(root, "app", "__init__.py"), "w") as f:
        f.write("")
    for n in range(files):
        chunk = messages[n * per_file:(n + 1) * per_file]
        lines = ["from gettext import gettext as _, ngettext, pgettext, npgettext", "", "", f"def view_{n}(count):"]
        for context, msgid, plural in chunk:
            if context and plural:
                call = f"npgettext({py_string(context)}, {py_string(msgid)}, {py_string(plural)}, count)"
            elif context:
                call = f"pgettext({py_string(context)}, {py_string(msgid)})"
            elif plural:
                call = f"ngettext({py_string(msgid)}, {py_string(plural)}, count)"
            else:
                call = f"_({py_string(msgid)})"
            lines.append(f"    yield {call}")
        lines.append(f"    yield _({py_string(f'Not in any catalog {n}')})")
        with open(os.path.join(root, "app", f"view_{n:05d}.py"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_of(runs, action):
    """Best wall-clock time and best CPU time (user + system) of the runs."""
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
    parser.add_argument("--out", default=os.path.join(HERE, "out", "check"))
    parser.add_argument("--mb", type=float, default=20.0, help="catalog size, as gen_corpus.py")
    parser.add_argument("--source-files", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), args.out, "--mb", str(args.mb)], check=True)
    with open(os.path.join(args.out, "setup.py"), "w") as f:
        f.write("")
    messages = []
    for pot in sorted(glob.glob(os.path.join(args.out, "locales", "*.pot"))):
        messages.extend(pot_messages(pot))
    write_sources(args.out, messages, args.source_files)
    catalogs = sorted(glob.glob(os.path.join(args.out, "locales", "*", "LC_MESSAGES", "*.po")))
    print(f"{len(catalogs)} catalogs, {len(messages)} template messages, {args.source_files} source files")

    def run_vorlane():
        subprocess.run([os.path.abspath(args.vorlane), "check", "--output-format", "json-lines", "--exit-zero"],
                       cwd=args.out, stdout=subprocess.DEVNULL, check=True)

    def run_msgfmt():
        for path in catalogs:
            # msgfmt -c fails on the corpus's deliberate problems; only its time counts.
            subprocess.run(["msgfmt", "-c", "-o", os.devnull, path], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

    findings = subprocess.run([os.path.abspath(args.vorlane), "check", "--output-format", "json-lines", "--exit-zero"],
                              cwd=args.out, capture_output=True, check=True).stdout.count(b"\n")
    vorlane_wall, vorlane_cpu = best_of(args.runs, run_vorlane)
    msgfmt_wall, msgfmt_cpu = best_of(args.runs, run_msgfmt)
    print(f"vorlane check: {vorlane_wall * 1000:.0f} ms wall, {vorlane_cpu * 1000:.0f} ms CPU ({findings} findings)")
    print(f"msgfmt -c x{len(catalogs)}: {msgfmt_wall * 1000:.0f} ms wall, {msgfmt_cpu * 1000:.0f} ms CPU")
    print(f"ratio vorlane / msgfmt: {vorlane_wall / msgfmt_wall:.2f} wall (target: at most 0.50), "
          f"{vorlane_cpu / msgfmt_cpu:.2f} CPU")


if __name__ == "__main__":
    main()

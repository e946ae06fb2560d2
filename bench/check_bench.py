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


PLAIN_MODULE = """\
import os
import re
from dataclasses import dataclass, field


@dataclass
class Record{n}:
    name: str
    size: int = 0
    tags: list = field(default_factory=list)

    def describe(self):
        return "%s (%d bytes, %d tags)" % (self.name, self.size, len(self.tags))

    def matches(self, pattern):
        return re.search(pattern, self.name) is not None


def load_records_{n}(directory):
    records = []
    for entry in sorted(os.listdir(directory)):
        path = os.path.join(directory, entry)
        if not os.path.isfile(path):
            continue
        records.append(Record{n}(entry, os.path.getsize(path), [entry.rsplit(".", 1)[-1]]))
    return records


def summarise_{n}(records, limit=10):
    \"\"\"Largest records first, then by name; at most `limit` of them.\"\"\"
    ordered = sorted(records, key=lambda record: (-record.size, record.name))
    lines = [record.describe() for record in ordered[:limit]]
    total = sum(record.size for record in records)
    lines.append(f"total: {{total}} bytes in {{len(records)}} records")
    return "\\n".join(lines)


class Cache{n}:
    def __init__(self, capacity=128):
        self._capacity = capacity
        self._items = {{}}
        self._order = []

    def get(self, key, default=None):
        if key in self._items:
            self._order.remove(key)
            self._order.append(key)
            return self._items[key]
        return default

    def put(self, key, value):
        if key in self._items:
            self._order.remove(key)
        elif len(self._items) >= self._capacity:
            oldest = self._order.pop(0)
            del self._items[oldest]
        self._items[key] = value
        self._order.append(key)
"""

# Some plain modules use "_" as a throwaway name, as real code does: they
# cannot be told from a module that calls gettext without parsing them.
THROWAWAY = """

def repeat_{n}(action, times):
    for _ in range(times):
        action()
"""


def write_sources(root, messages, files, calling_share=0.2):
    """Python sources under app/: a share of them call gettext (every template
    message is called somewhere, plus one id per file that no catalog holds);
    the others are ordinary modules without any gettext call."""
    calling = max(1, int(files * calling_share))
    per_file = max(1, len(messages) // calling + 1)
    os.makedirs(os.path.join(root, "app"), exist_ok=True)
    with open(os.path.join(root, "app", "__init__.py"), "w") as f:
        f.write("")
    step = files / calling
    calling_indices = {int(k * step) for k in range(calling)}
    chunk_index = 0
    for n in range(files):
        if n not in calling_indices:
            text = PLAIN_MODULE.format(n=n) + PLAIN_MODULE.format(n=f"{n}b")
            if n % 7 == 0:
                text += THROWAWAY.format(n=n)
            with open(os.path.join(root, "app", f"module_{n:05d}.py"), "w", encoding="utf-8") as f:
                f.write(text)
            continue
        chunk = messages[chunk_index * per_file:(chunk_index + 1) * per_file]
        chunk_index += 1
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


def children_usage():
    return resource.getrusage(resource.RUSAGE_CHILDREN)


def best_of(runs, action):
    """Best wall-clock time and best CPU time (user + system) of the runs."""
    best_wall = best_cpu = None
    for _ in range(runs):
        before = children_usage()
        start = time.perf_counter()
        action()
        wall = time.perf_counter() - start
        after = children_usage()
        cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu


def peak_rss_mb(command, cwd):
    """Peak resident memory of one run of `command`, in MB (from /usr/bin/time)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vorlane", default=os.path.join(HERE, "..", "build", "vorlane"))
    parser.add_argument("--out", default=os.path.join(HERE, "out", "check"))
    parser.add_argument("--project", help="time an existing project instead of generating one")
    parser.add_argument("--mb", type=float, default=20.0, help="catalog size, as gen_corpus.py")
    parser.add_argument("--source-files", type=int, default=2000)
    parser.add_argument("--output-format", default="json-lines")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    if args.project:
        root = args.project
    else:
        root = args.out
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), root, "--mb", str(args.mb)], check=True)
        with open(os.path.join(root, "setup.py"), "w") as f:
            f.write("")
        messages = []
        for pot in sorted(glob.glob(os.path.join(root, "locales", "*.pot"))):
            messages.extend(pot_messages(pot))
        write_sources(root, messages, args.source_files)
    catalogs = sorted(glob.glob(os.path.join(root, "**", "*.po"), recursive=True))
    sources = glob.glob(os.path.join(root, "**", "*.py"), recursive=True)
    size = sum(os.path.getsize(path) for path in catalogs)
    print(f"{len(catalogs)} catalogs ({size / 1e6:.1f} MB), {len(sources)} Python files")

    vorlane = [os.path.abspath(args.vorlane), "check", "--output-format", args.output_format, "--exit-zero"]

    def run_vorlane():
        subprocess.run(vorlane, cwd=root, stdout=subprocess.DEVNULL, check=True)

    def run_msgfmt():
        for path in catalogs:
            # msgfmt -c fails on the corpus's deliberate problems; only its time counts.
            subprocess.run(["msgfmt", "-c", "-o", os.devnull, path], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

    findings = subprocess.run([*vorlane[:3], "json-lines", "--exit-zero"], cwd=root, capture_output=True,
                              check=True).stdout.count(b"\n")
    vorlane_wall, vorlane_cpu = best_of(args.runs, run_vorlane)
    msgfmt_wall, msgfmt_cpu = best_of(args.runs, run_msgfmt)
    rss = peak_rss_mb(vorlane, root)
    print(f"vorlane check: {vorlane_wall * 1000:.0f} ms wall, {vorlane_cpu * 1000:.0f} ms CPU, {rss:.0f} MB peak RSS "
          f"({findings} findings)")
    print(f"msgfmt -c x{len(catalogs)}: {msgfmt_wall * 1000:.0f} ms wall, {msgfmt_cpu * 1000:.0f} ms CPU")
    print(f"ratio vorlane / msgfmt: {vorlane_wall / msgfmt_wall:.2f} wall (target: at most 0.25), "
          f"{vorlane_cpu / msgfmt_cpu:.2f} CPU (target: at most 0.8); peak RSS target: at most 120 MB")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a synthetic gettext corpus for the catalog benchmarks.

Layout: OUT/locales/<locale>/LC_MESSAGES/<domain>.po and OUT/locales/<domain>.pot.
Every catalog holds the same messages: plain and python-format messages,
plurals (with the locale's plural count), contexts, multi-line strings,
fuzzy and untranslated entries, source references and obsolete entries.
The files are valid for `msgfmt -c`. The output is deterministic for a seed.

    bench/gen_corpus.py bench/out/corpus --mb 20
"""

import argparse
import os
import random

LOCALES = [
    ("de", 2, "(n != 1)"), ("fr", 2, "(n > 1)"), ("es", 2, "(n != 1)"), ("it", 2, "(n != 1)"),
    ("nl", 2, "(n != 1)"), ("pt_BR", 2, "(n > 1)"), ("sv", 2, "(n != 1)"), ("da", 2, "(n != 1)"),
    ("fi", 2, "(n != 1)"), ("nb", 2, "(n != 1)"), ("ja", 1, "0"), ("zh_CN", 1, "0"), ("ko", 1, "0"),
    ("tr", 2, "(n != 1)"),
    ("pl", 3, "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)"),
    ("ru", 3, "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)"),
    ("uk", 3, "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)"),
    ("cs", 3, "(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2"),
    ("ar", 6, "(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5)"),
    ("he", 2, "(n != 1)"),
]

WORDS = ("account settings profile message invoice order customer product payment shipping address "
         "password email report dashboard search results page upload file folder share delete archive "
         "restore notification language timezone currency subscription welcome error warning server "
         "network update version history draft review approve reject comment reply forward").split()

ACCENTS = "äöüßéèêàçñøåœ"


def words(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))


def translate(rng, text):
    # A stand-in translation of similar length that keeps placeholders intact.
    out = []
    for token in text.split(" "):
        if "%" in token or "{" in token:
            out.append(token)
        else:
            out.append(token[::-1] + rng.choice(ACCENTS))
    return " ".join(out)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def po_string(keyword, text, width=70):
    """A keyword with its string, split over continuation lines when long."""
    if len(text) <= width and "\n" not in text:
        return f"{keyword} {quote(text)}\n"
    pieces, current = [], ""
    for token in text.split(" "):
        if current and len(current) + len(token) + 1 > width:
            pieces.append(current + " ")
            current = token
        else:
            current = f"{current} {token}" if current else token
    pieces.append(current)
    return f'{keyword} ""\n' + "".join(quote(p) + "\n" for p in pieces)


def make_messages(rng, count):
    messages = []
    seen = set()
    while len(messages) < count:
        kind = rng.random()
        msg = {"ref": f"#: app/{rng.choice(WORDS)}.py:{rng.randint(1, 900)}"}
        if kind < 0.12:
            msg["msgid"] = f"%(count)d {words(rng, 1, 3)}"
            msg["plural"] = f"%(count)d {words(rng, 1, 3)}s"
            msg["flags"] = ["python-format"]
        elif kind < 0.30:
            msg["msgid"] = f"{words(rng, 2, 6)} %(name)s {words(rng, 1, 4)}"
            msg["flags"] = ["python-format"]
        elif kind < 0.42:
            msg["msgid"] = words(rng, 20, 45)  # long: continuation lines
            msg["note"] = "#. " + words(rng, 3, 8)
        else:
            msg["msgid"] = words(rng, 1, 7).capitalize()
        if rng.random() < 0.1:
            msg["context"] = rng.choice(["menu", "button", "title", "tooltip"])
        key = (msg.get("context"), msg["msgid"])
        if key in seen:
            continue
        seen.add(key)
        messages.append(msg)
    return messages


def header(locale, nplurals, plural, domain):
    lines = [
        f"# {locale} translations for {domain}.",
        "#",
        'msgid ""',
        'msgstr ""',
        f'"Project-Id-Version: {domain} 1.0\\n"',
        '"Report-Msgid-Bugs-To: dev@example.org\\n"',
        '"POT-Creation-Date: 2026-01-01 00:00+0000\\n"',
        '"PO-Revision-Date: 2026-01-02 00:00+0000\\n"',
        '"Last-Translator: Example <t@example.org>\\n"',
        f'"Language: {locale}\\n"' if locale else '"Language: \\n"',
        '"MIME-Version: 1.0\\n"',
        '"Content-Type: text/plain; charset=UTF-8\\n"',
        '"Content-Transfer-Encoding: 8bit\\n"',
        f'"Plural-Forms: nplurals={nplurals}; plural={plural};\\n"',
        "",
    ]
    return "\n".join(lines) + "\n"


def write_catalog(path, rng, messages, locale, nplurals, plural, domain, obsolete):
    out = [header(locale, nplurals, plural, domain)]
    for msg in messages:
        state = rng.random() if locale else 1.0
        flags = list(msg.get("flags", []))
        fuzzy = locale and 0.9 <= state < 0.95
        if fuzzy:
            flags.insert(0, "fuzzy")
        untranslated = not locale or state >= 0.95
        if "note" in msg:
            out.append(msg["note"] + "\n")
        out.append(msg["ref"] + "\n")
        if flags:
            out.append("#, " + ", ".join(flags) + "\n")
        if "context" in msg:
            out.append(f"msgctxt {quote(msg['context'])}\n")
        out.append(po_string("msgid", msg["msgid"]))
        if "plural" in msg:
            out.append(po_string("msgid_plural", msg["plural"]))
            for i in range(nplurals if locale else 2):
                text = "" if untranslated else translate(rng, msg["msgid"] if i == 0 else msg["plural"])
                out.append(po_string(f"msgstr[{i}]", text))
        else:
            out.append(po_string("msgstr", "" if untranslated else translate(rng, msg["msgid"])))
        out.append("\n")
    for msg in obsolete if locale else []:
        out.append("".join("#~ " + line + "\n" for line in po_string("msgid", msg).splitlines()))
        out.append("".join("#~ " + line + "\n" for line in po_string("msgstr", translate(rng, msg)).splitlines()))
        out.append("\n")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="output directory (its locales/ subdirectory is written)")
    parser.add_argument("--mb", type=float, default=20.0, help="approximate total size of the catalogs in MB")
    parser.add_argument("--locales", type=int, default=20, help=f"number of locales (at most {len(LOCALES)})")
    parser.add_argument("--domains", type=int, default=2, help="number of domains")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    locales = LOCALES[: max(1, min(args.locales, len(LOCALES)))]
    catalogs = len(locales) * args.domains
    # About 230 bytes per entry and catalog, measured on this generator's output.
    entries = max(10, int(args.mb * 1024 * 1024 / catalogs / 230))
    total = 0
    files = 0
    for d in range(args.domains):
        domain = "messages" if d == 0 else f"domain{d}"
        rng = random.Random(args.seed * 1000 + d)
        messages = make_messages(rng, entries)
        obsolete = [words(rng, 2, 8) + " (old)" for _ in range(max(1, entries // 30))]
        base = os.path.join(args.out, "locales")
        pot = os.path.join(base, f"{domain}.pot")
        write_catalog(pot, rng, messages, "", 2, "(n != 1)", domain, [])
        total += os.path.getsize(pot)
        files += 1
        for locale, nplurals, plural in locales:
            path = os.path.join(base, locale, "LC_MESSAGES", f"{domain}.po")
            write_catalog(path, random.Random(f"{args.seed}-{locale}-{d}"), messages, locale, nplurals, plural,
                          domain, obsolete)
            total += os.path.getsize(path)
            files += 1
    print(f"wrote {files} files, {total / 1024 / 1024:.1f} MB, {entries} messages per catalog, under {args.out}")


if __name__ == "__main__":
    main()

// What the commands tell about a project's configuration files and about a
// project whose gettext calls have no catalog: warning lines on stderr, with
// the report and the exit code as they would be without them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const BIN = process.env.VORLANE_BIN;

function run(args, cwd) {
  const r = spawnSync(BIN, args, { cwd, encoding: 'utf8', input: '', timeout: 60000, env: { ...process.env, NO_COLOR: '1' } });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

const CATALOG = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n\n'
  + '#, fuzzy\nmsgid "Hello"\nmsgstr "Hallo"\n';

// A project in a fresh directory: `files` maps relative paths to contents.
function project(files) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-config-')));
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  return { root, write: (rel, text) => writeFileSync(join(root, rel), text),
    remove: () => rmSync(root, { recursive: true, force: true }) };
}

const BASIC = {
  'setup.py': '',
  'app.py': 'from gettext import gettext as _\nprint(_("Hello"), _("Missing"))\n',
  'locales/de/LC_MESSAGES/messages.po': CATALOG,
};

// Each configuration leaves the findings as they are without it, so the
// report and the exit code must be those of the project without it.
const BROKEN = [
  { name: 'vorlane.toml that does not parse', file: 'vorlane.toml', text: 'locale_dirs = ["locales"\n',
    lines: [/^warning: ROOT\/vorlane\.toml:1: cannot be parsed \(Error while parsing array: [^\n]+\); the whole file is ignored$/] },
  { name: 'vorlane.toml with a string for a list', file: 'vorlane.toml',
    text: 'default_locale = "de"\nlocale_dirs = "locales"\n',
    lines: ["warning: ROOT/vorlane.toml:2: 'locale_dirs' must be an array of strings, not a string; the whole file is ignored"] },
  { name: 'vorlane.toml with unknown keys', file: 'vorlane.toml',
    text: 'locale_dir = ["elsewhere"]\n[diagnostics]\nselct = ["po/fuzzy"]\n',
    lines: ["warning: ROOT/vorlane.toml:1: unknown key 'locale_dir' (ignored)",
      "warning: ROOT/vorlane.toml:3: unknown key 'diagnostics.selct' (ignored)"] },
  { name: '[tool.vorlane] that does not parse', file: 'pyproject.toml',
    text: '[project]\nname = "app"\n[tool.vorlane]\nlocale_dirs = [\n',
    lines: [/^warning: ROOT\/pyproject\.toml:\d+: cannot be parsed \([^\n]+\); the whole file is ignored$/] },
  { name: '[tool.vorlane] with a wrong kind of value', file: 'pyproject.toml',
    text: '[tool.vorlane]\nlocale_dirs = "locales"\n',
    lines: ["warning: ROOT/pyproject.toml:2: 'tool.vorlane.locale_dirs' must be an array of strings, not a string; "
      + 'the whole file is ignored'] },
  { name: '[tool.vorlane] with unknown keys, beside other tools', file: 'pyproject.toml',
    text: '[tool.black]\nline-length = 88\n[tool.vorlane]\nlocale_dir = ["x"]\n[tool.vorlane.diagnostics]\nselct = []\n',
    lines: ["warning: ROOT/pyproject.toml:4: unknown key 'tool.vorlane.locale_dir' (ignored)",
      "warning: ROOT/pyproject.toml:6: unknown key 'tool.vorlane.diagnostics.selct' (ignored)"] },
  { name: "another tool's broken pyproject.toml", file: 'pyproject.toml',
    text: '[tool.black]\nline-length = 88\nline-length = 89\n', lines: [] },
  { name: 'babel.cfg keys its section does not read', file: 'babel.cfg',
    text: '[python: **.py]\n[vorlane]\ndomains = messages\nlocale_dir = x\n',
    lines: ["warning: ROOT/babel.cfg:3: 'domains' is read from vorlane.toml or [tool.vorlane] in pyproject.toml, "
      + 'not from babel.cfg (ignored)', "warning: ROOT/babel.cfg:4: unknown key 'locale_dir' in [vorlane] (ignored)"] },
  { name: 'codes that do not exist', file: 'vorlane.toml',
    text: '[diagnostics]\nselect = ["all", "po/fuzy"]\nignore = ["msg/nope", "all"]\n'
      + 'severity = { "po/nah" = "hint", "msg/unknown-id" = "WARNING" }\n',
    lines: ["warning: ROOT/vorlane.toml:2: unknown diagnostic code 'po/fuzy' in 'diagnostics.select' (ignored)",
      "warning: ROOT/vorlane.toml:3: unknown diagnostic code 'msg/nope' in 'diagnostics.ignore' (ignored)",
      "warning: ROOT/vorlane.toml:3: 'all' in 'diagnostics.ignore' ignores nothing: only 'diagnostics.select' reads "
        + 'it as every code',
      "warning: ROOT/vorlane.toml:4: unknown diagnostic code 'po/nah' in 'diagnostics.severity' (ignored)"] },
  { name: '"all" in [tool.vorlane] ignore, which drops nothing', file: 'pyproject.toml',
    text: '[tool.vorlane.diagnostics]\nselect = ["all"]\nignore = [\n  "all",\n]\n',
    lines: ["warning: ROOT/pyproject.toml:4: 'all' in 'tool.vorlane.diagnostics.ignore' ignores nothing: only "
      + "'tool.vorlane.diagnostics.select' reads it as every code"] },
  { name: 'a severity name that does not exist', file: 'pyproject.toml',
    text: '[tool.vorlane.diagnostics.severity]\n"msg/unknown-id" = "bogus"\n',
    lines: ["warning: ROOT/pyproject.toml:2: unknown severity 'bogus' for 'msg/unknown-id' in "
      + "'tool.vorlane.diagnostics.severity' (the names are error, warning, information and hint); check reports its "
      + 'findings as warnings, the editor receives them without a severity'] },
  { name: "pybabel's spelling and a dotted name as keywords", file: 'vorlane.toml',
    text: 'extra_keywords = [\n  "lazy_gettext:1",\n  "babel.lazy_gettext",\n  "_l",\n]\n',
    lines: ["warning: ROOT/vorlane.toml:2: 'extra_keywords' entry 'lazy_gettext:1' can never match a call: a keyword "
      + "is a plain name, without pybabel's argument positions; write 'lazy_gettext'",
    "warning: ROOT/vorlane.toml:3: 'extra_keywords' entry 'babel.lazy_gettext' can never match a call: a call is "
      + "matched by its name after the last dot (`module.name(...)` by `name`); write 'lazy_gettext'"] },
  { name: 'TOML brackets and an inline comment in babel.cfg', file: 'babel.cfg',
    text: '[python: **.py]\n[vorlane]\nextra_keywords = ["lazy_gettext", "_l"]\n# a comment line\n'
      + 'extra_keywords = lazy_gettext  # lazy, _l\n',
    lines: ["warning: ROOT/babel.cfg:3: 'extra_keywords' entry '[\"lazy_gettext\"' can never match a call: a keyword is a "
      + "plain name, without brackets or quotes; write 'lazy_gettext'",
    "warning: ROOT/babel.cfg:3: 'extra_keywords' entry '\"_l\"]' can never match a call: a keyword is a plain name, "
      + "without brackets or quotes; write '_l'",
    "warning: ROOT/babel.cfg:5: 'extra_keywords' entry 'lazy_gettext  # lazy' can never match a call: a '#' after a "
      + "name starts no comment; write 'lazy_gettext'"] },
];

function expectLines(stderr, expected, root) {
  const lines = stderr === '' ? [] : stderr.replace(/\n$/, '').split('\n');
  assert.equal(lines.length, expected.length, stderr);
  expected.forEach((line, i) => {
    if (typeof line === 'string') assert.equal(lines[i], line.replace('ROOT', root));
    else assert.match(lines[i], new RegExp(line.source.replace('ROOT', root.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))));
  });
}

test('check warns about each problem and reports as without the file', () => {
  const p = project(BASIC);
  try {
    const plain = run(['check'], p.root);
    assert.equal(plain.code, 1);
    assert.equal(plain.stderr, '');
    for (const c of BROKEN) {
      p.write(c.file, c.text);
      const r = run(['check'], p.root);
      expectLines(r.stderr, c.lines, p.root);
      assert.equal(r.code, plain.code, c.name);
      assert.equal(r.stdout, plain.stdout, c.name);
      rmSync(join(p.root, c.file));
    }
  } finally {
    p.remove();
  }
});

test('a valid configuration prints nothing', () => {
  const p = project({
    ...BASIC,
    'babel.cfg': '[python: **.py]\n[vorlane]\nlocale_dirs = locales\nextra_keywords = lazy_gettext, _l\n',
    'vorlane.toml': 'default_locale = "de"\nextra_keywords = ["lazy_gettext", "_l", "\u00fcbersetze"]\n'
      + '[diagnostics]\nselect = ["all"]\nignore = ["po/fuzzy"]\n'
      + 'severity = { "msg/unknown-id" = "Error", "po/blank" = "warn", "proj/unused-id" = "info" }\n'
      + '[unchanged]\nignore = []\n',
    'pyproject.toml': '[project]\nname = "app"\n[tool.black]\nline-length = 88\n[tool.vorlane]\ndomains = ["messages"]\n'
      + 'diagnostics.select = ["msg/unknown-id", "po/fuzzy", "all"]\n',
  });
  try {
    const r = run(['check'], p.root);
    assert.equal(r.stderr, '');
    assert.doesNotMatch(r.stdout, /po\/fuzzy/);
  } finally {
    p.remove();
  }
});

test("the README's example configurations print nothing", () => {
  const readme = readFileSync(join(process.env.VORLANE_FIXTURES, '..', '..', 'README.md'), 'utf8');
  const examples = [...readme.matchAll(/```toml\n([^`]*)```/g)].map((m) => m[1]);
  assert.equal(examples.length, 2);
  for (const [file, text] of [['vorlane.toml', examples[0]], ['pyproject.toml', examples[1]]]) {
    const p = project({ ...BASIC, [file]: text });
    try {
      assert.equal(run(['check'], p.root).stderr.replace(/^warning: no catalog .*\n/m, ''), '', file);
    } finally {
      p.remove();
    }
  }
});

test('an unknown severity name: check reports the findings as warnings', () => {
  const p = project(BASIC);
  try {
    const severities = () => JSON.parse(run(['check', '--output-format', 'json', '--select', 'po/fuzzy'], p.root).stdout)
      .map((f) => f.severity);
    assert.deepEqual(severities(), ['info']);
    p.write('vorlane.toml', '[diagnostics]\nseverity = { "po/fuzzy" = "bogus" }\n');
    assert.deepEqual(severities(), ['warning']);
    p.write('vorlane.toml', '[diagnostics]\nseverity = { "po/fuzzy" = "ERROR" }\n');
    assert.deepEqual(severities(), ['error']);
  } finally {
    p.remove();
  }
});

test('every command that loads the configuration warns, on stderr only', () => {
  const p = project(BASIC);
  try {
    p.write('vorlane.toml', 'pybabel_path = "/bin/true"\nlocale_dir = ["x"]\n');
    const line = `warning: ${p.root}/vorlane.toml:2: unknown key 'locale_dir' (ignored)\n`;
    const json = run(['check', '--output-format', 'json'], p.root);
    assert.equal(json.stderr, line);
    assert.ok(JSON.parse(json.stdout).length > 0);
    const stats = run(['stats', '--output-format', 'json'], p.root);
    assert.deepEqual([stats.code, stats.stderr], [0, line]);
    JSON.parse(stats.stdout);
    for (const command of [['extract'], ['update'], ['compile', '-l', 'de']]) {
      assert.deepEqual(run(command, p.root), { code: 0, stdout: '', stderr: line }, command[0]);
    }
  } finally {
    p.remove();
  }
});

const SRC_LAYOUT = {
  'pyproject.toml': '[project]\nname = "app"\n',
  'src/app/__init__.py': '',
  'src/app/views.py': 'from gettext import gettext as _\nprint(_("Hello"), _("Bye"))\n',
  'src/app/translations/de/LC_MESSAGES/messages.po': CATALOG,
};

test('check and stats say where they looked when the calls have no catalog at all', () => {
  const p = project(SRC_LAYOUT);
  try {
    const r = run(['check'], p.root);
    assert.equal(r.stderr, 'warning: no catalog (.po) or template (.pot) found in locales, locale or translations '
      + `at ${p.root} or in its top-level packages, so until catalogs are found there every gettext call with a `
      + 'literal msgid is reported as msg/unknown-id. Set `locale_dirs` in vorlane.toml to the directories that hold '
      + 'the catalogs.\n');
    assert.equal(r.code, 1);
    // Every call with a literal msgid, and nothing else, is reported unknown.
    assert.deepEqual(r.stdout.split('\n').filter((l) => l.includes('msg/')).map((l) => l.split(': ')[1]),
      ["msg/unknown-id msgid 'Hello' is in no catalog or template", "msg/unknown-id msgid 'Bye' is in no catalog or template"]);
    assert.equal(run(['check', '--exit-zero'], p.root).code, 0);
    assert.equal(run(['stats'], p.root).stderr, `no catalogs found in locales, locale or translations at ${p.root} `
      + 'or in its top-level packages. Set `locale_dirs` in vorlane.toml to the directories that hold the catalogs.\n');

    // With msg/unknown-id filtered out, nothing is reported for the calls.
    const unselected = run(['check', '--select', 'po/fuzzy'], p.root);
    assert.deepEqual([unselected.code, unselected.stdout], [0, 'All checks passed!\n']);
    assert.match(unselected.stderr, /, so the gettext calls have nothing to be checked against\. Set `locale_dirs`/);

    p.write('vorlane.toml', 'locale_dirs = ["src/app/translations"]\n');
    const configured = run(['check'], p.root);
    assert.equal(configured.stderr, '');
    assert.doesNotMatch(configured.stdout, /"Hello"/);

    // Configured directories that hold nothing are named, and no advice follows.
    p.write('vorlane.toml', 'locale_dirs = ["src/app/i18n", "/nowhere/\\u001b]0;pwned\\u0007\\u0000"]\n');
    const where = `the configured locale_dirs (${p.root}/src/app/i18n, /nowhere/\\u001B]0;pwned\\u0007\\u0000)`;
    assert.equal(run(['check'], p.root).stderr, `warning: no catalog (.po) or template (.pot) found in ${where}, so `
      + 'until catalogs are found there every gettext call with a literal msgid is reported as msg/unknown-id.\n');
    assert.deepEqual(run(['stats', '--output-format', 'json'], p.root),
      { code: 0, stdout: '[]\n', stderr: `no catalogs found in ${where}\n` });
  } finally {
    p.remove();
  }
});

test('no line for a project without gettext calls, or with only a template', () => {
  const p = project({ 'setup.py': '', 'app.py': 'print("no calls here")\n' });
  try {
    assert.deepEqual(run(['check'], p.root), { code: 0, stdout: 'All checks passed!\n', stderr: '' });
    p.write('app.py', 'from gettext import gettext as _\nprint(_("Hello"))\n');
    mkdirSync(join(p.root, 'locale'));
    p.write('locale/messages.pot', 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
      + 'msgid "Hello"\nmsgstr ""\n');
    assert.equal(run(['check'], p.root).stderr, '');
  } finally {
    p.remove();
  }
});

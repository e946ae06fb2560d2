// What `check` and `stats` say when files they were pointed at are not read:
// catalogs that cannot be loaded (one in Latin-1, which msgfmt accepts),
// ".po" files outside the catalog layout, and paths given to `check` that
// hold nothing it reads. Warning lines on stderr; reports and exit codes as
// before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const BIN = process.env.VORLANE_BIN;

function run(args, cwd) {
  const r = spawnSync(BIN, args, { cwd, encoding: 'utf8', input: '', timeout: 60000, env: { ...process.env, NO_COLOR: '1' } });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

// A project in a fresh directory: `files` maps relative paths to contents
// (strings, or Buffers for bytes that are not UTF-8).
function project(files) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-unread-')));
  for (const [rel, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), content);
  }
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

const HEADER = (charset, language) => `msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=${charset}\\n"\n`
  + `"Language: ${language}\\n"\n\n`;
const UTF8_CATALOG = (language) => `${HEADER('UTF-8', language)}msgid "Coffee"\nmsgstr "Kaffee"\n`;
// "Café" in ISO-8859-1: a valid catalog for gettext, not UTF-8.
const LATIN1_CATALOG = (language) => Buffer.concat([
  Buffer.from(`${HEADER('ISO-8859-1', language)}msgid "Coffee"\nmsgstr "Caf`), Buffer.from([0xe9]), Buffer.from('"\n')]);
const APP = 'from gettext import gettext as _\nprint(_("Coffee"))\n';
const TABLE_HEADER = 'Locale   Messages   Translated   Fuzzy   Missing\n';
const UNKNOWN = 'every gettext call with a literal msgid is reported as msg/unknown-id.\n';
const notUtf8 = (path) => `error: ${path}: stream did not contain valid UTF-8\n`;

test('catalogs that cannot be loaded: check and stats name them and say none could be loaded', () => {
  const p = project({ 'setup.py': '', 'app.py': APP, 'locale/fr/LC_MESSAGES/messages.po': LATIN1_CATALOG('fr') });
  try {
    const fr = join(p.root, 'locale/fr/LC_MESSAGES/messages.po');
    const msgfmt = spawnSync('msgfmt', ['-c', '-o', '/dev/null', fr], { encoding: 'utf8' });
    assert.equal(msgfmt.status, 0, `msgfmt accepts the catalog: ${msgfmt.stderr}`);

    const one = `the catalog found in ${p.root}/locale could not be loaded`;
    assert.deepEqual(run(['stats'], p.root), { code: 0, stdout: TABLE_HEADER, stderr: `${notUtf8(fr)}${one}\n` });
    assert.deepEqual(run(['stats', '--output-format', 'json'], p.root),
      { code: 0, stdout: '[]\n', stderr: `${notUtf8(fr)}${one}\n` });
    const check = run(['check'], p.root);
    assert.equal(check.code, 1);
    assert.equal(check.stderr, `${notUtf8(fr)}warning: ${one}, so ${UNKNOWN}`);
    assert.match(check.stdout, /msg\/unknown-id msgid 'Coffee'/);

    mkdirSync(join(p.root, 'locale/de/LC_MESSAGES'), { recursive: true });
    const de = join(p.root, 'locale/de/LC_MESSAGES/messages.po');
    writeFileSync(de, LATIN1_CATALOG('de'));
    const none = `none of the 2 catalogs found in ${p.root}/locale could be loaded`;
    const stats = run(['stats'], p.root);
    assert.equal(stats.stdout, TABLE_HEADER);
    assert.equal(stats.stderr.split('\n').at(-2), none);
    assert.equal(run(['check'], p.root).stderr.split('\n').at(-2), `warning: ${none}, so ${UNKNOWN.trimEnd()}`);

    // With msg/unknown-id filtered out the calls are only unchecked.
    assert.match(run(['check', '--select', 'po/fuzzy'], p.root).stderr,
      new RegExp(`${none}, so the gettext calls have nothing to be checked against\\.\\n$`));

    // One catalog that loads: it is counted and checked against; only the other is named.
    writeFileSync(de, UTF8_CATALOG('de'));
    assert.deepEqual(run(['stats'], p.root), {
      code: 0, stdout: `${TABLE_HEADER}de              1     1 (100%)       0         0\n`, stderr: notUtf8(fr),
    });
    assert.deepEqual(run(['check'], p.root), { code: 1, stdout: '', stderr: notUtf8(fr) });
  } finally {
    p.remove();
  }
});

const UNREAD = (dir, count) => `warning: ${dir} holds ${count} .po ${count === 1 ? 'file that is' : 'files that are'} `
  + 'not read: vorlane reads a catalog only as <locale>/LC_MESSAGES/<domain>.po in a locale directory\n';

test('.po files outside the catalog layout are named with their locale directory', () => {
  // A real project's layout: one file per language, no LC_MESSAGES.
  const p = project({
    'setup.py': '', 'app.py': APP, 'vorlane.toml': 'locale_dirs = ["i18n/core"]\n',
    'i18n/core/fr.po': UTF8_CATALOG('fr'), 'i18n/core/de.po': UTF8_CATALOG('de'),
  });
  try {
    // Nothing failed to load: none of them was read.
    const where = `the configured locale_dirs (${p.root}/i18n/core)`;
    const unread = UNREAD(`${p.root}/i18n/core`, 2);
    const check = run(['check'], p.root);
    assert.equal(check.code, 1);
    assert.equal(check.stderr, `${unread}warning: no catalog (.po) or template (.pot) that vorlane reads found in `
      + `${where}, so until catalogs are found there ${UNKNOWN}`);
    assert.deepEqual(run(['stats'], p.root), {
      code: 0, stdout: TABLE_HEADER, stderr: `${unread}no catalogs that vorlane reads found in ${where}\n`,
    });

    // A template that is read does not make the unread files unloadable;
    // one catalog of the layout that fails to load is the only one counted.
    mkdirSync(join(p.root, 'i18n/core/de/LC_MESSAGES'), { recursive: true });
    writeFileSync(join(p.root, 'i18n/core/messages.pot'), UTF8_CATALOG('en').replace('msgstr "Kaffee"', 'msgstr ""'));
    assert.deepEqual(run(['stats'], p.root), {
      code: 0, stdout: TABLE_HEADER, stderr: `${unread}no catalogs that vorlane reads found in ${where}\n`,
    });
    const latin1 = join(p.root, 'i18n/core/de/LC_MESSAGES/messages.po');
    writeFileSync(latin1, LATIN1_CATALOG('de'));
    assert.deepEqual(run(['stats'], p.root), {
      code: 0, stdout: TABLE_HEADER,
      stderr: `${notUtf8(latin1)}${unread}the catalog found in ${where} could not be loaded\n`,
    });
    rmSync(join(p.root, 'i18n/core/messages.pot'));
    assert.equal(run(['check'], p.root).stderr,
      `${notUtf8(latin1)}${unread}warning: the catalog found in ${where} could not be loaded, so ${UNKNOWN}`);
    rmSync(join(p.root, 'i18n/core/de'), { recursive: true });

    // Beside catalogs that are read, in a conventional directory: the files
    // left out are named, the rest is checked and counted as usual.
    rmSync(join(p.root, 'vorlane.toml'));
    mkdirSync(join(p.root, 'locale/de/LC_MESSAGES'), { recursive: true });
    writeFileSync(join(p.root, 'locale/de/LC_MESSAGES/messages.po'), UTF8_CATALOG('de'));
    mkdirSync(join(p.root, 'locale/fr'));
    writeFileSync(join(p.root, 'locale/fr/messages.po'), UTF8_CATALOG('fr'));
    const inLocale = UNREAD(`${p.root}/locale`, 1);
    assert.deepEqual(run(['check'], p.root), { code: 0, stdout: 'All checks passed!\n', stderr: inLocale });
    assert.deepEqual(run(['stats'], p.root), {
      code: 0, stdout: `${TABLE_HEADER}de              1     1 (100%)       0         0\n`, stderr: inLocale,
    });
    // .po files outside the locale directories (test data, say) are not named.
    mkdirSync(join(p.root, 'tests/data'), { recursive: true });
    writeFileSync(join(p.root, 'tests/data/nl.po'), UTF8_CATALOG('nl'));
    assert.equal(run(['check'], p.root).stderr, inLocale);
  } finally {
    p.remove();
  }
});

test('check warns about each given path under which it read nothing', () => {
  const p = project({
    'setup.py': '', 'app.py': APP, 'models.py': 'x = 1\n', 'notes.txt': 'notes\n', 'docs/index.md': '# Docs\n',
    'templates/base.html': '<p>{{ _("Coffee") }}</p>\n', 'venv/lib/site.py': APP, 'empty/.keep': '',
    'other.po': UTF8_CATALOG('fr'), 'n\x1bote.txt': '', 'locale/de/LC_MESSAGES/messages.po': UTF8_CATALOG('de'),
  });
  const elsewhere = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-elsewhere-')));
  try {
    const nothing = (path, verb) => `warning: ${path} ${verb} no Python source, template or catalog that check reads; `
      + 'nothing was checked there\n';
    const cases = [
      [['notes.txt'], nothing('notes.txt', 'is')],
      [['docs'], nothing('docs', 'holds')],
      [['empty'], nothing('empty', 'holds')],
      [['venv'], nothing('venv', 'holds')],
      [['venv/lib/site.py'], nothing('venv/lib/site.py', 'is')],
      [['other.po'], nothing('other.po', 'is')],
      [['n\x1bote.txt'], nothing('n\\u001Bote.txt', 'is')],
      [['app.py', elsewhere], `warning: ${elsewhere} is outside the project at ${p.root}; nothing was checked there\n`],
      [['notes.txt', 'docs'], nothing('notes.txt', 'is') + nothing('docs', 'holds')],
      // Sources with and without calls, templates and catalogs are read.
      [['app.py'], ''], [['models.py'], ''], [['templates'], ''], [['locale'], ''],
      [['locale/de/LC_MESSAGES/messages.po'], ''], [['.'], ''], [[p.root], ''],
    ];
    for (const [paths, stderr] of cases) {
      const r = run(['check', ...paths], p.root);
      assert.equal(r.stderr, stderr, paths.join(' '));
      assert.deepEqual([r.code, r.stdout], [0, 'All checks passed!\n'], paths.join(' '));
    }
  } finally {
    p.remove();
    rmSync(elsewhere, { recursive: true, force: true });
  }
});

test('stats says when its path does not exist, and is otherwise told where the project is by any path', () => {
  const p = project({ 'setup.py': '', 'notes.txt': '', 'locale/de/LC_MESSAGES/messages.po': UTF8_CATALOG('de') });
  try {
    const table = `${TABLE_HEADER}de              1     1 (100%)       0         0\n`;
    assert.deepEqual(run(['stats', 'notes.txt'], p.root), { code: 0, stdout: table, stderr: '' });
    // A path that does not exist is named; the project is still looked for from it.
    assert.deepEqual(run(['stats', 'no/such'], p.root),
      { code: 0, stdout: table, stderr: 'warning: no/such: No such file or directory\n' });
    const r = run(['stats', '/nonexistent/vorlane\x1b]0;x\x07'], p.root);
    assert.equal(r.code, 0);
    assert.equal(r.stdout, TABLE_HEADER);
    assert.match(r.stderr,
      /^warning: \/nonexistent\/vorlane\\u001B\]0;x\\u0007: No such file or directory\nno catalogs found in /);
  } finally {
    p.remove();
  }
});

// `vorlane check --fix` on translations whose placeholders do not match the
// source: the source text replaces them, and the next check is clean.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;

const check = (root, args) => spawnSync(BIN, ['check', ...args, '--select', 'po/format-mismatch'], {
  cwd: root, encoding: 'utf8', input: '', env: { ...process.env, NO_COLOR: '1' },
});

const HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  + '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n';

test('the placeholder fix writes the source text, single and plural', () => {
  const root = mkdtempSync(join(tmpdir(), 'vorlane-fix-'));
  try {
    writeFileSync(join(root, 'setup.py'), '');
    mkdirSync(join(root, 'locales/de/LC_MESSAGES'), { recursive: true });
    const po = join(root, 'locales/de/LC_MESSAGES/messages.po');
    writeFileSync(po, `${HEADER}#, python-format\nmsgid "%(name)s left"\nmsgstr "%(nom)s weg"\n\n`
      + '#, python-format\nmsgid "%(n)d file"\nmsgid_plural "%(n)d files"\nmsgstr[0] "%(n)d Datei"\n'
      + 'msgstr[1] "%(x)d Dateien"\n\nmsgid "Fine"\nmsgstr "Gut"\n');

    const before = check(root, []);
    assert.equal(before.status, 1);
    assert.match(before.stdout, /po\/format-mismatch/);

    const fixed = check(root, ['--fix']);
    assert.equal(fixed.status, 0, fixed.stdout + fixed.stderr);
    assert.equal(readFileSync(po, 'utf8'), `${HEADER}#, python-format\nmsgid "%(name)s left"\nmsgstr "%(name)s left"\n\n`
      + '#, python-format\nmsgid "%(n)d file"\nmsgid_plural "%(n)d files"\nmsgstr[0] "%(n)d file"\n'
      + 'msgstr[1] "%(n)d files"\n\nmsgid "Fine"\nmsgstr "Gut"\n');
    assert.equal(check(root, []).status, 0);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

// A form chosen for one count may leave out named and brace placeholders,
// never a positional one: the fix writes the English text serving each form's
// counts (the msgid for the form of 1 alone, msgid_plural for every other).
test('the placeholder fix of one-count forms that leave out a positional placeholder', () => {
  const root = mkdtempSync(join(tmpdir(), 'vorlane-fix-'));
  try {
    writeFileSync(join(root, 'setup.py'), '');
    const catalogs = {
      de: {
        header: HEADER,
        body: '#, python-format\nmsgid "%d file"\nmsgid_plural "%d files"\nmsgstr[0] "Eine Datei"\n'
          + 'msgstr[1] "%d Dateien"\n\n'
          + '#, python-format\nmsgid "%(num)d item"\nmsgid_plural "%(num)d items"\nmsgstr[0] "Ein Element"\n'
          + 'msgstr[1] "%(num)d Elemente"\n',
        fixed: '#, python-format\nmsgid "%d file"\nmsgid_plural "%d files"\nmsgstr[0] "%d file"\n'
          + 'msgstr[1] "%d files"\n\n'
          + '#, python-format\nmsgid "%(num)d item"\nmsgid_plural "%(num)d items"\nmsgstr[0] "Ein Element"\n'
          + 'msgstr[1] "%(num)d Elemente"\n',
      },
      ar: {
        header: 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
          + '"Plural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : '
          + 'n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;\\n"\n\n',
        body: '#, python-format\nmsgid "One file (%d)"\nmsgid_plural "%d files"\nmsgstr[0] "لا ملفات"\n'
          + 'msgstr[1] "ملف واحد"\nmsgstr[2] "ملفان"\nmsgstr[3] "%d ملفات"\nmsgstr[4] "%d ملفًا"\n'
          + 'msgstr[5] "%d ملف"\n',
        fixed: '#, python-format\nmsgid "One file (%d)"\nmsgid_plural "%d files"\nmsgstr[0] "%d files"\n'
          + 'msgstr[1] "One file (%d)"\nmsgstr[2] "%d files"\nmsgstr[3] "%d files"\nmsgstr[4] "%d files"\n'
          + 'msgstr[5] "%d files"\n',
      },
    };
    for (const [locale, { header, body }] of Object.entries(catalogs)) {
      mkdirSync(join(root, `locales/${locale}/LC_MESSAGES`), { recursive: true });
      writeFileSync(join(root, `locales/${locale}/LC_MESSAGES/messages.po`), header + body);
    }

    const before = check(root, []);
    assert.equal(before.status, 1);
    assert.equal(before.stdout.match(/po\/format-mismatch/g).length, 4, before.stdout);

    const fixed = check(root, ['--fix']);
    assert.equal(fixed.status, 0, fixed.stdout + fixed.stderr);
    for (const [locale, { header, fixed: text }] of Object.entries(catalogs)) {
      assert.equal(readFileSync(join(root, `locales/${locale}/LC_MESSAGES/messages.po`), 'utf8'), header + text);
    }
    assert.equal(check(root, []).status, 0);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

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

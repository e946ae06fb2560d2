// A project whose paths and msgids hold control characters (an escape
// sequence that clears the screen or retitles the window, a C1 CSI): every
// line `check` and `stats` write for a terminal carries them escaped, on
// stderr and in the human report formats alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const BIN = process.env.VORLANE_BIN;

const HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n';
const LOCALE = 'de\x1b[31m';
const BROKEN = 'x\x1b]0;pwned\x07';
const ESCAPED_LOCALE = 'de\\u001B[31m';
const ESCAPED_BROKEN = 'x\\u001B]0;pwned\\u0007';

// Anything a terminal acts on besides the line feed: C0, DEL and C1.
const RAW_CONTROL = /[\x00-\x09\x0b-\x1f\x7f\x80-\x9f]/u;

function project() {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-escapes-')));
  const files = {
    'setup.py': '',
    // The control characters stand in the source as they are, not as escapes.
    'app.py': 'from gettext import gettext as _\n_("\x1b[2J\u009b31mgone")\n',
    [`locales/${LOCALE}/LC_MESSAGES/messages.po`]: `${HEADER}#, fuzzy\nmsgid "Hello"\nmsgstr "Hallo"\n`,
    [`locales/${BROKEN}/LC_MESSAGES/messages.po`]: `${HEADER}msgid "open\n`,
  };
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

function run(args, cwd) {
  const r = spawnSync(BIN, args, { cwd, encoding: 'utf8', input: '', timeout: 60000, env: { ...process.env, NO_COLOR: '1' } });
  assert.equal(r.signal, null, r.stderr);
  assert.doesNotMatch(r.stdout, RAW_CONTROL, `${args.join(' ')}: stdout`);
  assert.doesNotMatch(r.stderr, RAW_CONTROL, `${args.join(' ')}: stderr`);
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

test('check escapes control characters on stderr and in its human formats', () => {
  const p = project();
  try {
    const unloadable = `error: ${p.root}/locales/${ESCAPED_BROKEN}/LC_MESSAGES/messages.po: line 5: `;
    for (const format of ['concise', 'full', 'grouped', 'pylint']) {
      const r = run(['check', '--output-format', format], p.root);
      assert.equal(r.code, 1, r.stderr);
      assert.ok(r.stderr.startsWith(unloadable), r.stderr);
      assert.match(r.stdout, /'\\u001B\[2J\\u009B31mgone'/, format);
      assert.ok(r.stdout.includes(`locales/${ESCAPED_LOCALE}/LC_MESSAGES/messages.po`), r.stdout);
    }
    assert.deepEqual(run(['check', '--select', '\x1b[31m'], p.root), {
      code: 2, stdout: '', stderr: "error: unknown diagnostic code '\\u001B[31m'\nvalid codes: "
        + run(['check', '--select', 'x'], p.root).stderr.split('valid codes: ')[1],
    });
    assert.deepEqual(run(['check', 'missing\x1b[8m'], p.root),
      { code: 2, stdout: '', stderr: "error: missing\\u001B[8m: No such file or directory\n" });
  } finally {
    p.remove();
  }
});

test('stats escapes control characters in its table and on stderr', () => {
  const p = project();
  try {
    const r = run(['stats'], p.root);
    assert.equal(r.code, 0);
    assert.ok(r.stderr.startsWith(`error: ${p.root}/locales/${ESCAPED_BROKEN}/LC_MESSAGES/messages.po: line 5: `),
      r.stderr);
    assert.match(r.stdout, /^de\\u001B\[31m +1 +0 \(0%\) +1 +0$/m);
  } finally {
    p.remove();
  }
});

// `vorlane extract`, `update` and `compile` run as processes with the real
// pybabel on a small project, and with stand-ins for a missing or failing tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const FIXTURES = process.env.VORLANE_FIXTURES;

function run(args, { cwd, env = {} } = {}) {
  const r = spawnSync(BIN, args, { cwd, encoding: 'utf8', input: '', timeout: 120000, env: { ...process.env, ...env } });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

// A copy of the fixture project in a directory whose name a shell would take apart.
function project() {
  const parent = mkdtempSync(join(tmpdir(), 'vorlane-pybabel-'));
  const root = join(parent, "my app; $(touch pwned) 'x' `y`");
  cpSync(join(FIXTURES, 'pybabel/project'), root, { recursive: true });
  return { root, file: (rel) => join(root, rel), remove: () => rmSync(parent, { recursive: true, force: true }) };
}

const POT = 'locales/messages.pot';
const DE = 'locales/de/LC_MESSAGES/messages.po';

test('extract, update and compile with the real pybabel', () => {
  const p = project();
  try {
    // From a directory below the root: the root is found.
    assert.deepEqual(run(['extract'], { cwd: p.file('app') }), { code: 0, stdout: '', stderr: '' });
    const pot = readFileSync(p.file(POT), 'utf8');
    assert.match(pot, /msgid "Good morning"/);
    assert.match(pot, /msgid "One apple"\nmsgid_plural "%\(num\)d apples"/);

    assert.deepEqual(run(['update', p.root, '-l', 'de']), { code: 0, stdout: '', stderr: '' });
    const de = readFileSync(p.file(DE), 'utf8');
    assert.match(de, /msgid "Good morning"\nmsgstr "Guten Morgen"/);
    assert.match(de, /msgid "One apple"/);

    assert.deepEqual(run(['compile', p.root]), { code: 0, stdout: '', stderr: '' });
    const mo = p.file('locales/de/LC_MESSAGES/messages.mo');
    const back = spawnSync('msgunfmt', [mo], { encoding: 'utf8' });
    assert.equal(back.status, 0, back.stderr);
    assert.match(back.stdout, /msgid "Good morning"\nmsgstr "Guten Morgen"/);
    assert.equal(existsSync(join(p.root, '..', 'pwned')) || existsSync(p.file('pwned')), false);
  } finally {
    p.remove();
  }
});

test('extract with our own section in babel.cfg, and a failing extract keeps the template', () => {
  const p = project();
  try {
    writeFileSync(p.file('babel.cfg'), '[python: app/**.py]\n\n[vorlane]\nlocale_dirs = locales\n');
    assert.deepEqual(run(['extract', p.root]), { code: 0, stdout: '', stderr: '' });
    const pot = readFileSync(p.file(POT), 'utf8');
    assert.match(pot, /msgid "Good morning"/);
    assert.equal(readFileSync(p.file('babel.cfg'), 'utf8'), '[python: app/**.py]\n\n[vorlane]\nlocale_dirs = locales\n');

    // pybabel cannot evaluate this call: it fails, and the template stays.
    writeFileSync(p.file('app/broken.py'), 'from gettext import gettext as _\n_("a" f"{b}")\n');
    const r = run(['extract', p.root]);
    assert.equal(r.code, 1);
    assert.match(r.stderr, /^pybabel error \(exit 1\):\n[\s\S]*Traceback[\s\S]*\n$/);
    assert.equal(readFileSync(p.file(POT), 'utf8'), pot);
  } finally {
    p.remove();
  }
});

test('a missing or failing pybabel', () => {
  const p = project();
  try {
    const notFound = 'error: pybabel not found \u2014 install Babel or set `pybabel_path` in config\n';
    // Nothing on the search path, and a configured path that does not exist.
    assert.deepEqual(run(['compile', p.root], { env: { PATH: '/nonexistent' } }), { code: 1, stdout: '', stderr: notFound });
    writeFileSync(p.file('vorlane.toml'), `pybabel_path = "${p.file('nowhere/pybabel')}"\n`);
    assert.deepEqual(run(['update', p.root]), { code: 1, stdout: '', stderr: notFound });

    // A tool that fails: its exit code, then its standard error exactly.
    mkdirSync(p.file('tools'));
    writeFileSync(p.file('tools/pybabel'), '#!/bin/sh\necho "noise on stdout"\nprintf "bad catalog\\nsecond line" >&2\nexit 2\n');
    chmodSync(p.file('tools/pybabel'), 0o755);
    writeFileSync(p.file('vorlane.toml'), `pybabel_path = "${p.file('tools/pybabel')}"\n`);
    assert.deepEqual(run(['compile', p.root, '-l', 'de']), {
      code: 1, stdout: '', stderr: 'pybabel error (exit 2):\nbad catalog\nsecond line\n',
    });

    // A file that cannot be executed.
    chmodSync(p.file('tools/pybabel'), 0o644);
    assert.deepEqual(run(['compile', p.root]), { code: 1, stdout: '', stderr: 'pybabel error (exit -1):\nPermission denied\n' });
  } finally {
    p.remove();
  }
});

test('extract refuses a babel.cfg that is a pipe or a device instead of hanging or reading without end', () => {
  const cases = [
    ['a pipe without a writer', (cfg) => assert.equal(spawnSync('mkfifo', [cfg]).status, 0)],
    ['a link to /dev/zero', (cfg) => symlinkSync('/dev/zero', cfg)],
  ];
  for (const [name, make] of cases) {
    const p = project();
    try {
      rmSync(p.file('babel.cfg'));
      make(p.file('babel.cfg'));
      assert.deepEqual(run(['extract', p.root]),
        { code: 1, stdout: '', stderr: 'pybabel error (exit -1):\nbabel.cfg: not a regular file\n' }, name);
      assert.equal(existsSync(p.file(POT)), false, name);
    } finally {
      p.remove();
    }
  }
});

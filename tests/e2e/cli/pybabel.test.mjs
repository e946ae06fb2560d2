// `vorlane extract`, `update` and `compile` run as processes with the real
// pybabel on a small project, and with stand-ins for a missing or failing tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually } from '../server/support.mjs';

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

// Every gettext name vorlane reads: pybabel's own defaults, the built-in
// names it does not know, and two configured `extra_keywords`.
const EVERY_NAME = `def every_name(n):
    return [
        _("Plain underscore"),
        gettext("Plain gettext"),
        ugettext("Plain ugettext"),
        ngettext("One file", "%(num)d files", n),
        ungettext("One folder", "%(num)d folders", n),
        pgettext("menu", "Open"),
        npgettext("menu", "One window", "%(num)d windows", n),
        dgettext("admin", "Domain message"),
        dngettext("admin", "One user", "%(num)d users", n),
        dpgettext("admin", "button", "Save"),
        dnpgettext("admin", "button", "One item", "%(num)d items", n),
        gettext_lazy("Lazy hello"),
        ugettext_lazy("Lazy unicode"),
        ngettext_lazy("One lazy cat", "%(num)d lazy cats", n),
        ungettext_lazy("One lazy dog", "%(num)d lazy dogs", n),
        pgettext_lazy("title", "Lazy context"),
        lazy_gettext("Configured lazy"),
        _l("Configured short"),
    ]
`;
// What the template must hold for it: [msgctxt, msgid, msgid_plural].
const EVERY_MESSAGE = [
  [null, 'Plain underscore', null], [null, 'Plain gettext', null], [null, 'Plain ugettext', null],
  [null, 'One file', '%(num)d files'], [null, 'One folder', '%(num)d folders'], ['menu', 'Open', null],
  ['menu', 'One window', '%(num)d windows'], [null, 'Domain message', null], [null, 'One user', '%(num)d users'],
  ['button', 'Save', null], ['button', 'One item', '%(num)d items'], [null, 'Lazy hello', null],
  [null, 'Lazy unicode', null], [null, 'One lazy cat', '%(num)d lazy cats'],
  [null, 'One lazy dog', '%(num)d lazy dogs'], ['title', 'Lazy context', null], [null, 'Configured lazy', null],
  [null, 'Configured short', null],
];
const EXTRA_KEYWORDS = 'extra_keywords = ["lazy_gettext", "_l"]\n';

// The entries of a PO file whose strings each fit one line: [msgctxt, msgid, msgid_plural, obsolete].
function entries(po) {
  const field = (block, name) => {
    const m = new RegExp(`^(?:#~ )?${name} "(.*)"$`, 'm').exec(block);
    return m ? m[1] : null;
  };
  return po.split(/\n\n+/).map((block) => [field(block, 'msgctxt'), field(block, 'msgid'),
    field(block, 'msgid_plural'), /^#~ msgid/m.test(block)]).filter(([, id]) => id);
}

const unknownIds = (root) => {
  const r = run(['check', root, '--select', 'msg/unknown-id', '--output-format', 'json']);
  return JSON.parse(r.stdout).map((f) => `${f.filename}:${f.location.row}`);
};

test('the real pybabel extracts every call check reads, and update keeps their translations', () => {
  const p = project();
  try {
    writeFileSync(p.file('app/every_name.py'), EVERY_NAME);
    writeFileSync(p.file('vorlane.toml'), EXTRA_KEYWORDS);
    // Before: check reads every call of the new file (one a line): each is unknown.
    const lines = EVERY_NAME.split('\n');
    const calls = lines.flatMap((line, i) => (line.includes('("') ? [`app/every_name.py:${i + 1}`] : []));
    assert.equal(calls.length, EVERY_MESSAGE.length);
    const before = unknownIds(p.root);
    for (const call of calls) assert.ok(before.includes(call), `${call} is not read by check`);

    writeFileSync(p.file(DE), `${readFileSync(p.file(DE), 'utf8')}
msgid "Lazy hello"
msgstr "Fauler Gruß"

msgctxt "button"
msgid "Save"
msgstr "Speichern"
`);

    assert.deepEqual(run(['extract', p.root]), { code: 0, stdout: '', stderr: '' });
    const pot = entries(readFileSync(p.file(POT), 'utf8'));
    for (const [ctxt, id, plural] of EVERY_MESSAGE) {
      assert.ok(pot.some((e) => e[0] === ctxt && e[1] === id && e[2] === plural),
        `${JSON.stringify([ctxt, id, plural])} is not in the template`);
    }
    assert.deepEqual(unknownIds(p.root), []);

    assert.deepEqual(run(['update', p.root, '-l', 'de']), { code: 0, stdout: '', stderr: '' });
    const de = readFileSync(p.file(DE), 'utf8');
    assert.match(de, /\nmsgid "Lazy hello"\nmsgstr "Fauler Gruß"\n/);
    assert.match(de, /\nmsgctxt "button"\nmsgid "Save"\nmsgstr "Speichern"\n/);
    assert.deepEqual(entries(de).filter((e) => e[3]), [], 'nothing is obsolete');
  } finally {
    p.remove();
  }
});

test('extract adds a keyword option for each name pybabel does not know, in byte order', () => {
  const p = project();
  try {
    mkdirSync(p.file('tools'));
    // It runs in the root (whose name has quotes in it).
    writeFileSync(p.file('tools/pybabel'), '#!/bin/sh\nprintf \'%s\\n\' "$@" > record\n');
    chmodSync(p.file('tools/pybabel'), 0o755);
    writeFileSync(p.file('vorlane.toml'), `${EXTRA_KEYWORDS}pybabel_path = "${p.file('tools/pybabel')}"\n`);
    assert.deepEqual(run(['extract', p.root]), { code: 0, stdout: '', stderr: '' });
    const argv = readFileSync(p.file('record'), 'utf8').split('\n').slice(0, -1);
    // The output is a temporary file beside the template.
    assert.match(argv[4], /\/locales\/\.messages\.pot\.\w{6}$/);
    assert.deepEqual([...argv.slice(0, 4), ...argv.slice(5)], ['extract', '-F', 'babel.cfg', '-o',
      '-k', '_l', '-k', 'dnpgettext:2c,3,4', '-k', 'dpgettext:2c,3', '-k', 'gettext_lazy', '-k', 'lazy_gettext',
      '-k', 'ngettext_lazy:1,2', '-k', 'pgettext_lazy:1c,2', '-k', 'ugettext_lazy', '-k', 'ungettext_lazy:1,2', '.']);
  } finally {
    p.remove();
  }
});

// `flock(1)` holding the lock on `dir` until `release()`; resolves once it holds it.
async function holdLock(dir) {
  const ready = join(dir, '..', 'lock-held');
  const holder = spawn('flock', [dir, 'sh', '-c', 'touch "$1"; exec sleep 60', 'sh', ready],
    { stdio: 'ignore', detached: true });
  await eventually(() => existsSync(ready), 'flock holds the lock');
  return { release: () => { process.kill(-holder.pid, 'SIGKILL'); rmSync(ready, { force: true }); } };
}

// Whether process `pid` has `dir` open (it waits for the lock on it).
const hasOpen = (pid, dir) => {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try { return readlinkSync(`/proc/${pid}/fd/${fd}`) === dir; } catch { return false; }
    });
  } catch {
    return false;
  }
};

test('extract stopped while it waits for the lock leaves no file behind', async () => {
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    const p = project();
    const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
    try {
      // Our own section makes extract hand pybabel a copy of babel.cfg.
      writeFileSync(p.file('babel.cfg'), '[python: app/**.py]\n\n[vorlane]\nlocale_dirs = locales\n');
      const locales = p.file('locales');
      const before = readdirSync(locales).sort();
      const lock = await holdLock(locales);
      try {
        const child = spawn(BIN, ['extract', p.root], { stdio: 'ignore', env: { ...process.env, TMPDIR: temp } });
        const exited = new Promise((resolve) => child.on('exit', (code, sig) => resolve(sig)));
        await eventually(() => hasOpen(child.pid, locales), 'extract waiting for the lock');
        child.kill(signal);
        assert.equal(await exited, signal);
      } finally {
        lock.release();
      }
      assert.deepEqual(readdirSync(locales).sort(), before, signal);
      assert.deepEqual(readdirSync(temp), [], signal);
    } finally {
      p.remove();
      rmSync(temp, { recursive: true, force: true });
    }
  }
});

test('compile with the real pybabel names each catalog it left out for a fuzzy header', () => {
  const p = project();
  try {
    const de = readFileSync(p.file(DE), 'utf8');
    const catalog = (locale, domain = 'messages') => p.file(`locales/${locale}/LC_MESSAGES/${domain}.po`);
    for (const [locale, domain, text] of [
      ['fr', 'messages', `#, fuzzy\n${de}`], // as pybabel init leaves it
      ['it', 'messages', de.replace(/^msgid ""\nmsgstr ""\n(".*\n)*\n/, '')], // no header at all
      ['es', 'admin', `#, fuzzy\n${de}`], // another domain: pybabel does not look at it
    ]) {
      mkdirSync(join(catalog(locale, domain), '..'), { recursive: true });
      writeFileSync(catalog(locale, domain), text);
    }
    const warning = (locale) =>
      `warning: ${catalog(locale)}: header marked fuzzy (or missing), so pybabel did not compile it\n`;
    assert.deepEqual(run(['compile', p.root]), { code: 0, stdout: '', stderr: warning('fr') + warning('it') });
    const mos = ['de', 'fr', 'it', 'es'].map((l) => existsSync(catalog(l).replace(/\.po$/, '.mo')));
    assert.deepEqual(mos, [true, false, false, false]);
    assert.deepEqual(run(['compile', p.root, '-l', 'fr']), { code: 0, stdout: '', stderr: warning('fr') });
    assert.deepEqual(run(['compile', p.root, '-l', 'de']), { code: 0, stdout: '', stderr: '' });
  } finally {
    p.remove();
  }
});

// `vorlane extract`, `update` and `compile` run as processes with the real
// pybabel on a small project, and with stand-ins for a missing or failing tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, renameSync, rmSync,
  realpathSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually } from '../server/support.mjs';
import { alive } from '../support/processes.mjs';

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

test('a path that does not exist, or a file outside any project, is an error before pybabel runs', () => {
  const parent = mkdtempSync(join(tmpdir(), 'vorlane-pybabel-'));
  try {
    // A stand-in that would leave a trace had it run.
    const tool = join(parent, 'pybabel');
    writeFileSync(tool, `#!/bin/sh\ntouch "${join(parent, 'ran')}"\n`);
    chmodSync(tool, 0o755);
    const env = { PATH: `${parent}:${process.env.PATH}` };
    const missing = join(parent, 'no/such\x1b[31mdir');
    const notes = join(parent, 'notes.txt');
    writeFileSync(notes, 'not a project\n');
    for (const command of [['extract'], ['update'], ['update', '-l', 'de'], ['compile']]) {
      assert.deepEqual(run([...command, missing], { env }),
        { code: 1, stdout: '', stderr: `error: ${parent}/no/such\\u001B[31mdir: No such file or directory\n` },
        command.join(' '));
      assert.deepEqual(run([...command, notes], { env }),
        { code: 1, stdout: '', stderr: `error: ${notes}: Not a directory\n` }, command.join(' '));
    }
    assert.ok(!existsSync(join(parent, 'ran')), 'pybabel never ran');
    // A file inside a project names the project, as before.
    writeFileSync(join(parent, 'setup.py'), '');
    assert.deepEqual(run(['compile', notes], { env }), { code: 0, stdout: '', stderr: '' });
    assert.ok(existsSync(join(parent, 'ran')));
  } finally {
    rmSync(parent, { recursive: true, force: true });
  }
});

test('update and compile name the .po files of the locale directory they do not read for their layout', () => {
  const parent = mkdtempSync(join(tmpdir(), 'vorlane-pybabel-'));
  try {
    writeFileSync(join(parent, 'setup.py'), '');
    writeFileSync(join(parent, 'vorlane.toml'), 'locale_dirs = ["i18n/core", "i18n/other"]\npybabel_path = "/bin/true"\n');
    mkdirSync(join(parent, 'i18n/core/de/LC_MESSAGES'), { recursive: true });
    mkdirSync(join(parent, 'i18n/other'), { recursive: true });
    for (const rel of ['i18n/core/fr.po', 'i18n/core/nl.po', 'i18n/core/de/LC_MESSAGES/messages.po', 'i18n/other/it.po']) {
      writeFileSync(join(parent, rel), 'msgid ""\nmsgstr ""\n');
    }
    const warning = `warning: ${realpathSync(parent)}/i18n/core holds 2 .po files that are not read: vorlane reads a `
      + 'catalog only as <locale>/LC_MESSAGES/<domain>.po in a locale directory\n';
    // Only the directory pybabel works on (the first) is looked at.
    for (const command of [['update'], ['compile'], ['compile', '-l', 'de']]) {
      assert.deepEqual(run(command, { cwd: parent }), { code: 0, stdout: '', stderr: warning }, command.join(' '));
    }
    assert.deepEqual(run(['extract'], { cwd: parent }), { code: 0, stdout: '', stderr: '' });
  } finally {
    rmSync(parent, { recursive: true, force: true });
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

// Makes the catalog of `locale` a copy of the German one whose header is
// marked fuzzy, so pybabel's compile skips it.
function fuzzyCatalog(localeDir, locale) {
  const dir = join(localeDir, locale, 'LC_MESSAGES');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'messages.po'), `#, fuzzy\n${readFileSync(join(localeDir, 'de/LC_MESSAGES/messages.po'), 'utf8')}`);
}

// The warning compile prints for a skipped catalog, its path as shown.
const skippedWarning = (shownPath) =>
  `warning: ${shownPath}: header marked fuzzy (or missing), so pybabel did not compile it\n`;

test('the real pybabel compiles in a project whose path is not UTF-8 or holds a line break', () => {
  // A path with the byte 0xff: made and reached through byte-exact names
  // (Node's strings would turn the byte into UTF-8).
  {
    const p = project();
    const rawRoot = Buffer.concat([Buffer.from(join(p.root, '..', 'app')), Buffer.from([0xff])]);
    try {
      fuzzyCatalog(p.file('locales'), 'fr');
      renameSync(p.root, rawRoot);
      // The shell turns the escaped name back into its bytes and runs compile there.
      const escaped = [...rawRoot].map((b) => (b >= 0x20 && b < 0x7f && b !== 0x5c
        ? String.fromCharCode(b) : `\\0${b.toString(8).padStart(3, '0')}`)).join('');
      const r = spawnSync('sh', ['-c', 'cd "$(printf %b "$1")" && exec "$2" compile', 'sh', escaped, BIN],
        { encoding: 'utf8', input: '', timeout: 120000 });
      const shownRoot = `${join(p.root, '..', 'app')}\ufffd`;
      assert.deepEqual({ code: r.status, stdout: r.stdout, stderr: r.stderr },
        { code: 0, stdout: '', stderr: skippedWarning(`${shownRoot}/locales/fr/LC_MESSAGES/messages.po`) });
      const mo = (locale) => Buffer.concat([rawRoot, Buffer.from(`/locales/${locale}/LC_MESSAGES/messages.mo`)]);
      assert.deepEqual([existsSync(mo('de')), existsSync(mo('fr'))], [true, false]);
    } finally {
      rmSync(rawRoot, { recursive: true, force: true });
      p.remove();
    }
  }
  {
    const p = project();
    const root = join(p.root, '..', 'my\napp');
    try {
      fuzzyCatalog(p.file('locales'), 'fr');
      renameSync(p.root, root);
      const shown = `${join(p.root, '..', 'my\\napp')}/locales/fr/LC_MESSAGES/messages.po`;
      assert.deepEqual(run(['compile', root]), { code: 0, stdout: '', stderr: skippedWarning(shown) });
      const mo = (locale) => join(root, `locales/${locale}/LC_MESSAGES/messages.mo`);
      assert.deepEqual([existsSync(mo('de')), existsSync(mo('fr'))], [true, false]);
      // update and extract get the path as it is, too.
      assert.deepEqual(run(['extract', root]), { code: 0, stdout: '', stderr: '' });
      assert.match(readFileSync(join(root, POT), 'utf8'), /msgid "Good morning"/);
      assert.deepEqual(run(['update', root]), { code: 0, stdout: '', stderr: '' });
    } finally {
      p.remove();
    }
  }
});

test('a project directory named like pybabel\'s report makes compile name only catalogs that are there', () => {
  const p = project();
  // "catalog /etc" starts a directory of its own below the crafted one.
  const root = join(p.root, '..', 'fake is marked as fuzzy, skipping\ncatalog /etc');
  try {
    mkdirSync(join(root, '..'), { recursive: true });
    renameSync(p.root, root);
    renameSync(join(root, 'locales'), join(root, 'locale'));
    const de = join(root, 'locale/de/LC_MESSAGES/messages.po');
    const plain = readFileSync(de, 'utf8');
    // Compiled: nothing is named.
    assert.deepEqual(run(['compile', root]), { code: 0, stdout: '', stderr: '' });
    // Skipped: exactly that catalog, its line break escaped.
    writeFileSync(de, `#, fuzzy\n${plain}`);
    const shown = `${join(p.root, '..', 'fake is marked as fuzzy, skipping\\ncatalog /etc')}/locale/de/LC_MESSAGES/messages.po`;
    assert.deepEqual(run(['compile', root]), { code: 0, stdout: '', stderr: skippedWarning(shown) });
  } finally {
    rmSync(join(p.root, '..'), { recursive: true, force: true });
  }
});

test('paths and pybabel\'s error text reach the terminal without their control characters', () => {
  const p = project();
  // A directory whose name would recolour the terminal.
  const root = join(p.root, '..', 'red\x1b[31m');
  try {
    renameSync(p.root, root);
    mkdirSync(join(root, 'tools'));
    const locales = join(root, 'locales');
    fuzzyCatalog(locales, 'fr');
    const fake = join(root, 'tools/pybabel');
    writeFileSync(join(root, 'vorlane.toml'), `pybabel_path = "${fake.replace(/\x1b/g, '\\u001B')}"\n`);
    // A report naming the fuzzy catalog as pybabel would, then a failure whose text holds escapes.
    writeFileSync(fake, `#!/bin/sh\nprintf 'catalog %s/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\\n' "$3" >&2\n`);
    chmodSync(fake, 0o755);
    const shownRoot = join(p.root, '..', 'red\\u001B[31m');
    assert.deepEqual(run(['compile', root]), {
      code: 0, stdout: '', stderr: skippedWarning(`${shownRoot}/locales/fr/LC_MESSAGES/messages.po`),
    });
    writeFileSync(fake, '#!/bin/sh\nprintf "line one\\tcell\\n\\033[2Jcleared\\rback\\n\\302\\233x" >&2\nexit 3\n');
    assert.deepEqual(run(['update', root]), {
      code: 1, stdout: '', stderr: 'pybabel error (exit 3):\nline one\tcell\n\\u001B[2Jcleared\\rback\n\\u009Bx\n',
    });
    // A compile that fails once the MO file was replaced by the start of
    // another: named as maybe cut off, before pybabel's error.
    writeFileSync(join(locales, 'de/LC_MESSAGES/messages.mo'), 'there before');
    writeFileSync(fake, '#!/bin/sh\nprintf "\\336\\022" > "$3/de/LC_MESSAGES/.new"\n'
      + 'mv "$3/de/LC_MESSAGES/.new" "$3/de/LC_MESSAGES/messages.mo"\necho failed >&2\nexit 3\n');
    assert.deepEqual(run(['compile', root]), {
      code: 1, stdout: '', stderr: `warning: ${shownRoot}/locales/de/LC_MESSAGES/messages.mo may be cut off: it was `
        + 'replaced while pybabel ran, and is left as it is; compile again\npybabel error (exit 3):\nfailed\n\n',
    });
  } finally {
    rmSync(join(p.root, '..'), { recursive: true, force: true });
  }
});

// A pybabel for the project that, while the file "slow" exists, records its
// pid, starts a child of its own (recording that pid too), says "started"
// and waits for that child; otherwise it succeeds at once. For extract it
// writes the template first, as pybabel does.
function slowPybabel(root) {
  const dir = join(root, '..', 'fake');
  mkdirSync(dir, { recursive: true });
  const file = (name) => join(dir, name);
  writeFileSync(file('pybabel'), `#!/bin/sh
[ "$1" = extract ] && printf 'partial\\n' > "$5"
if [ -e '${file('slow')}' ]; then
  echo $$ > '${file('pid')}'
  sleep 60 &
  echo $! > '${file('grandchild')}'
  touch '${file('started')}'
  wait
fi
`);
  chmodSync(file('pybabel'), 0o755);
  writeFileSync(join(root, 'vorlane.toml'), `pybabel_path = "${file('pybabel')}"\n`);
  return {
    slow() { writeFileSync(file('slow'), ''); rmSync(file('started'), { force: true }); },
    fast() { rmSync(file('slow'), { force: true }); },
    started: () => existsSync(file('started')),
    pids: () => ['pid', 'grandchild'].map((name) => Number(readFileSync(file(name), 'utf8'))),
  };
}

test('a run stopped by a termination signal stops pybabel, removes its files and ends by that signal', async () => {
  const p = project();
  const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
  try {
    // Our own section makes extract hand pybabel a copy of babel.cfg.
    writeFileSync(p.file('babel.cfg'), '[python: app/**.py]\n\n[vorlane]\nlocale_dirs = locales\n');
    const fake = slowPybabel(p.root);
    const locales = p.file('locales');
    const before = readdirSync(locales).sort();
    for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGXCPU']) {
      fake.slow();
      const child = spawn(BIN, ['extract', p.root], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, TMPDIR: temp } });
      let stderr = '';
      child.stderr.on('data', (chunk) => { stderr += chunk; });
      const exited = new Promise((resolve) => child.on('close', (code, sig) => resolve({ code, signal: sig })));
      await eventually(fake.started, `${signal}: pybabel started`);
      // While pybabel runs, vorlane's files are there.
      assert.equal(readdirSync(locales).length, before.length + 1, signal);
      assert.equal(readdirSync(temp).length, 1, signal);
      child.kill(signal);
      assert.deepEqual(await exited, { code: null, signal }, signal);
      assert.equal(stderr, '', signal);
      assert.deepEqual(readdirSync(locales).sort(), before, signal);
      assert.deepEqual(readdirSync(temp), [], signal);
      for (const pid of fake.pids()) assert.equal(alive(pid), false, `${signal}: process ${pid}`);
      // The lock was let go: the next run goes at once.
      fake.fast();
      assert.deepEqual(run(['compile', p.root]), { code: 0, stdout: '', stderr: '' }, signal);
    }
    assert.equal(existsSync(p.file(POT)), false, 'no template was installed');
  } finally {
    p.remove();
    rmSync(temp, { recursive: true, force: true });
  }
});

test('an extract killed with SIGKILL leaves its two files, and the next extract is not disturbed by them', async () => {
  const p = project();
  const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
  try {
    writeFileSync(p.file('babel.cfg'), '[python: app/**.py]\n\n[vorlane]\nlocale_dirs = locales\n');
    const fake = slowPybabel(p.root);
    fake.slow();
    const child = spawn(BIN, ['extract', p.root], { stdio: 'ignore', env: { ...process.env, TMPDIR: temp } });
    const exited = new Promise((resolve) => child.on('exit', (code, sig) => resolve(sig)));
    await eventually(fake.started, 'pybabel started');
    child.kill('SIGKILL');
    assert.equal(await exited, 'SIGKILL');
    // pybabel outlives it (and keeps the lock) until it is ended here.
    const [pid] = fake.pids();
    assert.equal(alive(pid), true);
    process.kill(-pid, 'SIGKILL');
    await eventually(() => !alive(pid), 'the orphaned pybabel ended');

    const leftInLocales = readdirSync(p.file('locales')).filter((name) => name.startsWith('.messages.pot.'));
    const leftInTemp = readdirSync(temp);
    assert.equal(leftInLocales.length, 1);
    assert.equal(leftInTemp.length, 1);
    assert.match(leftInTemp[0], /^vorlane-babel-/);

    // The real pybabel, from PATH: a clean template; the leftovers stay as they were.
    rmSync(p.file('vorlane.toml'));
    assert.deepEqual(run(['extract', p.root], { env: { TMPDIR: temp } }), { code: 0, stdout: '', stderr: '' });
    assert.match(readFileSync(p.file(POT), 'utf8'), /msgid "Good morning"/);
    assert.deepEqual(readdirSync(p.file('locales')).filter((name) => name.startsWith('.messages.pot.')), leftInLocales);
    assert.deepEqual(readdirSync(temp), leftInTemp);
    // Nor are they read as a template by check.
    const r = run(['check', p.root, '--output-format', 'json']);
    assert.equal(r.stderr, '');
    assert.ok(!r.stdout.includes('.messages.pot.'), r.stdout);
  } finally {
    p.remove();
    rmSync(temp, { recursive: true, force: true });
  }
});

// `vorlane compile`, `update` and `extract` stopped by a signal while the real
// pybabel is in the middle of writing: nothing is left cut off or behind.
// pybabel is frozen at the chosen moment before vorlane gets the signal
// (support/pybabel_midway.mjs), so the stop lands there on a loaded machine too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, existsSync, linkSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually } from '../server/support.mjs';
import { alive } from '../support/processes.mjs';
import {
  bigProject, bytesOf, catalogText, freezeWhen, msgunfmtReads, openFiles, parentOf, sizeOf, thawWhenAskedToEnd,
} from '../support/pybabel_midway.mjs';

const BIN = process.env.VORLANE_BIN;
const COUNT = 1000;

// Runs vorlane with `args` and sends it `signal` once `inWindow(pid)` holds
// for the pybabel it runs (frozen then; `whileFrozen()` runs before the
// signal). The outcome, or null when pybabel finished before the moment came
// (the run then ended by itself, with `successStderr`). `spawnOptions` go to
// vorlane's spawn (a user, an environment).
async function stopMidway(project, args, signal, inWindow,
  { spawnOptions = {}, whileFrozen = () => {}, successStderr = '' } = {}) {
  project.wrapper.forget();
  const child = spawn(BIN, args, { stdio: ['ignore', 'ignore', 'pipe'], ...spawnOptions });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('close', (code, sig) => resolve({ code, signal: sig })));
  await eventually(() => project.wrapper.pid() !== null, 'pybabel started', 60000);
  const pid = project.wrapper.pid();
  if (!(await freezeWhen(pid, () => inWindow(pid)))) {
    assert.deepEqual({ ...(await exited), stderr }, { code: 0, signal: null, stderr: successStderr });
    return null;
  }
  whileFrozen();
  child.kill(signal);
  await thawWhenAskedToEnd(pid);
  return { ...(await exited), stderr, pid };
}

// Stops runs of `args` by SIGTERM at two moments: while pybabel writes the
// first file it writes, then the second (the first one finished). `writing`
// names the locale whose file pybabel is in the middle of, or null; `check`
// sees each stopped run (`caught`: the locale stopped in the middle).
async function stopAtTwoMoments(project, args, locales, writing, check) {
  for (const moment of [1, 2]) {
    let outcome = null;
    // A moment missed (pybabel quicker than the polling) is tried again.
    for (let attempt = 0; outcome === null && attempt < 3; attempt++) {
      const before = new Map(locales.map((locale) => [locale, bytesOf(project.catalogOrMo(locale))]));
      const seen = new Set();
      let caught = null;
      outcome = await stopMidway(project, args, 'SIGTERM', (pid) => {
        caught = writing(pid);
        if (caught !== null) seen.add(caught);
        return caught !== null && seen.size >= moment;
      });
      if (outcome === null) continue;
      assert.deepEqual([outcome.code, outcome.signal, outcome.stderr], [null, 'SIGTERM', ''], `moment ${moment}`);
      assert.equal(alive(outcome.pid), false, `moment ${moment}: pybabel ${outcome.pid}`);
      check({ moment, caught, before });
    }
    assert.ok(outcome, `pybabel was never caught in the middle of its file number ${moment}`);
  }
}

test('compile stopped by SIGTERM while pybabel writes leaves each MO file as it was or whole', async () => {
  const locales = ['de', 'fr', 'es'];
  const p = bigProject({ locales, count: COUNT, tag: 'old' });
  try {
    // MO files of the old translations for de and fr, none for es; then new
    // translations in every catalog.
    const compiled = spawnSync('pybabel', ['compile', '-d', 'locales'], { cwd: p.root, encoding: 'utf8' });
    assert.equal(compiled.status, 0, compiled.stderr);
    rmSync(p.mo('es'));
    p.translate('renewed');
    p.catalogOrMo = p.mo;

    const seenAfter = [];
    await stopAtTwoMoments(p, ['compile', p.root], locales, (pid) => {
      const open = openFiles(pid);
      // Opened for writing (emptied), nothing written yet.
      return locales.find((locale) => open.includes(p.mo(locale)) && sizeOf(p.mo(locale)) === 0) ?? null;
    }, ({ moment, caught, before }) => {
      for (const locale of locales) {
        const now = bytesOf(p.mo(locale));
        // The one cut off is as it was (es: none); msgunfmt reads every one whole.
        if (locale === caught) assert.deepEqual(now, before.get(locale), `moment ${moment}: ${locale}`);
        if (now !== null) assert.ok(msgunfmtReads(p.mo(locale)), `moment ${moment}: ${locale}`);
        seenAfter.push({ moment, caught, locale, now, before: before.get(locale) });
        assert.deepEqual(readdirSync(p.messagesDir(locale)).sort(),
          now === null ? ['messages.po'] : ['messages.mo', 'messages.po'], `moment ${moment}: ${locale}`);
      }
    });

    // The lock was let go: the next compile runs to its end.
    const finished = spawnSync(BIN, ['compile', p.root], { encoding: 'utf8', timeout: 120000 });
    assert.deepEqual([finished.status, finished.stderr], [0, '']);
    const fresh = new Map(locales.map((locale) => [locale, bytesOf(p.mo(locale))]));
    const same = (a, b) => (a === null ? b === null : b !== null && a.equals(b));
    for (const { locale, now, before } of seenAfter) {
      assert.ok(same(now, before) || same(now, fresh.get(locale)), `${locale}: neither as it was nor the new one`);
    }
    // At the second moment, the MO file pybabel had finished stayed: the new one.
    const second = seenAfter.filter((seen) => seen.moment === 2 && seen.locale !== seen.caught);
    assert.ok(second.some(({ locale, now }) => same(now, fresh.get(locale))), 'the MO file finished first');
  } finally {
    p.remove();
  }
});

// Stops a compile by SIGTERM once `inWindow(pid)` holds, as stopMidway does,
// running it again (three runs at most) when pybabel was quicker than the
// polling. `before()` is taken right before each run and returned with the
// outcome.
async function stopOnce(project, inWindow, { before = () => null, ...options } = {}) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const snapshot = before();
    const outcome = await stopMidway(project, ['compile', project.root], 'SIGTERM', inWindow, options);
    if (outcome !== null) {
      assert.equal(alive(outcome.pid), false);
      return { ...outcome, before: snapshot };
    }
  }
  return assert.fail('pybabel was never caught at the chosen moment');
}

// The moment pybabel has emptied `locale`'s MO file and written nothing yet.
const emptying = (project, locale) => (pid) =>
  openFiles(pid).includes(project.mo(locale)) && sizeOf(project.mo(locale)) === 0;

const fileOf = (path) => ({ bytes: bytesOf(path), ino: statSync(path).ino });

test('compile stopped while pybabel writes a hard-linked MO file puts it back in place: both names whole, one file', async () => {
  const p = bigProject({ locales: ['de', 'fr'], count: COUNT, tag: 'old' });
  try {
    const compiled = spawnSync('pybabel', ['compile', '-d', 'locales'], { cwd: p.root, encoding: 'utf8' });
    assert.equal(compiled.status, 0, compiled.stderr);
    // A second name for de's MO file, outside the project.
    const second = join(p.parent, 'de-second.mo');
    linkSync(p.mo('de'), second);
    p.translate('renewed');

    const outcome = await stopOnce(p, emptying(p, 'de'), { before: () => fileOf(p.mo('de')) });
    assert.deepEqual([outcome.code, outcome.signal, outcome.stderr], [null, 'SIGTERM', '']);
    for (const name of [p.mo('de'), second]) {
      assert.deepEqual(fileOf(name), outcome.before, name);
      assert.ok(msgunfmtReads(name), name);
    }
    assert.equal(statSync(second).nlink, 2);
  } finally {
    p.remove();
  }
});

test('a file another program puts at an MO file\'s path while pybabel writes it is left as it is', async () => {
  const locales = ['de', 'fr', 'es'];
  const p = bigProject({ locales, count: COUNT, tag: 'old' });
  try {
    const compiled = spawnSync('pybabel', ['compile', '-d', 'locales'], { cwd: p.root, encoding: 'utf8' });
    assert.equal(compiled.status, 0, compiled.stderr);
    const otherTranslations = bytesOf(p.mo('fr'));
    const pointer = Buffer.from('version https://git-lfs.github.com/spec/v1\n'
      + 'oid sha256:4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\nsize 12345\n');
    p.translate('renewed');
    // A checkout of other translations over de's, a Git LFS pointer over
    // fr's, and one where es had none: each written beside the path and
    // renamed there, as git does.
    for (const [locale, bytes] of [['de', otherTranslations], ['fr', pointer], ['es', pointer]]) {
      let put = null;
      const outcome = await stopOnce(p, emptying(p, locale), {
        before: () => { if (locale === 'es') rmSync(p.mo('es'), { force: true }); },
        whileFrozen: () => {
          const beside = join(p.messagesDir(locale), '.messages.mo.checkout');
          writeFileSync(beside, bytes);
          renameSync(beside, p.mo(locale));
          put = fileOf(p.mo(locale));
        },
      });
      assert.deepEqual([outcome.code, outcome.signal, outcome.stderr], [null, 'SIGTERM', ''], locale);
      assert.deepEqual(fileOf(p.mo(locale)), put, locale);
      assert.deepEqual(readdirSync(p.messagesDir(locale)).sort(), ['messages.mo', 'messages.po'], locale);
    }
  } finally {
    p.remove();
  }
});

test('an MO file in a folder the user cannot write is put back in place; without a copy, it is named and left', async () => {
  const locales = ['de', 'fr'];
  const p = bigProject({ locales, count: COUNT, tag: 'old' });
  const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
  // As root, vorlane and pybabel run as another user, for whom the folders
  // are read-only; the MO files it may write.
  const user = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : {};
  const folders = [join(p.root, 'locales'), ...locales.flatMap((l) => [join(p.root, 'locales', l), p.messagesDir(l)])];
  try {
    const compiled = spawnSync('pybabel', ['compile', '-d', 'locales'], { cwd: p.root, encoding: 'utf8' });
    assert.equal(compiled.status, 0, compiled.stderr);
    p.translate('renewed');
    chmodSync(p.parent, 0o755);
    chmodSync(join(p.parent, 'bin'), 0o777);
    for (const locale of locales) chmodSync(p.mo(locale), 0o666);
    for (const folder of folders) chmodSync(folder, 0o555);
    const spawnOptions = { ...user, env: { ...process.env, TMPDIR: temp } };
    const noCopy = `warning: no copy could be kept of ${p.mo('de')} (Permission denied), ${p.mo('fr')} `
      + '(Permission denied); should pybabel not finish, they may be left cut off\n';

    // The copies kept in the temporary directory: de put back into its file.
    chmodSync(temp, 0o777);
    let outcome = await stopOnce(p, emptying(p, 'de'), { spawnOptions, before: () => fileOf(p.mo('de')) });
    assert.deepEqual([outcome.code, outcome.signal, outcome.stderr], [null, 'SIGTERM', '']);
    assert.deepEqual(fileOf(p.mo('de')), outcome.before);

    // No copy can be kept anywhere: said before pybabel starts; after the
    // stop de stays as pybabel left it, named, never removed.
    chmodSync(temp, 0o555);
    outcome = await stopOnce(p, emptying(p, 'de'),
      { spawnOptions, successStderr: noCopy, before: () => fileOf(p.mo('de')) });
    assert.deepEqual([outcome.code, outcome.signal, outcome.stderr], [null, 'SIGTERM', `${noCopy}warning: ${p.mo('de')} `
      + 'may be cut off: pybabel did not finish it, and no copy of it was kept; compile again\n']);
    assert.deepEqual(fileOf(p.mo('de')), { bytes: Buffer.alloc(0), ino: outcome.before.ino });
    assert.deepEqual(readdirSync(temp), []);
  } finally {
    for (const folder of folders) chmodSync(folder, 0o755);
    p.remove();
    rmSync(temp, { recursive: true, force: true });
  }
});

test('update stopped by SIGTERM while pybabel writes a catalog leaves no file beside the catalogs', async () => {
  const locales = ['de', 'fr'];
  const p = bigProject({ locales, count: COUNT, tag: 'old' });
  try {
    // The template has five messages the catalogs lack.
    writeFileSync(join(p.root, 'locales', 'messages.pot'), catalogText({ count: COUNT, extra: 5 }));
    p.catalogOrMo = p.catalog;
    const temporary = (locale) => join(p.messagesDir(locale), 'tmpmessages.po');
    const updated = (text) => (text.match(/^msgid "Message \d+"$/gm) ?? []).length === COUNT + 5;

    await stopAtTwoMoments(p, ['update', p.root], locales,
      () => locales.find((locale) => existsSync(temporary(locale))) ?? null,
      ({ moment, caught, before }) => {
        for (const locale of locales) {
          assert.deepEqual(readdirSync(p.messagesDir(locale)), ['messages.po'], `moment ${moment}: ${locale}`);
          const now = readFileSync(p.catalog(locale));
          if (locale === caught) assert.deepEqual(now, before.get(locale), `moment ${moment}: ${locale}`);
          assert.ok(now.equals(before.get(locale)) || updated(now.toString('utf8')), `moment ${moment}: ${locale}`);
          const check = spawnSync('msgfmt', ['-c', '-o', '/dev/null', p.catalog(locale)], { encoding: 'utf8' });
          assert.equal(check.status, 0, `moment ${moment}: ${locale}: ${check.stderr}`);
        }
        // The one pybabel finished before the stop stays updated.
        if (moment === 2) assert.ok(locales.some((l) => l !== caught && updated(readFileSync(p.catalog(l), 'utf8'))));
      });

    const finished = spawnSync(BIN, ['update', p.root], { encoding: 'utf8', timeout: 120000 });
    assert.deepEqual([finished.status, finished.stderr], [0, '']);
    for (const locale of locales) assert.ok(updated(readFileSync(p.catalog(locale), 'utf8')), locale);
  } finally {
    p.remove();
  }
});

test('extract stopped by SIGQUIT stops pybabel, removes its files and ends by SIGQUIT, without a core dump', async () => {
  const p = bigProject({ locales: [], count: 0 });
  const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
  const cwd = mkdtempSync(join(tmpdir(), 'vorlane-cwd-'));
  try {
    const locales = join(p.root, 'locales');
    mkdirSync(locales);
    // Our own section makes extract hand pybabel a copy of babel.cfg.
    writeFileSync(join(p.root, 'babel.cfg'), '[python: **.py]\n\n[vorlane]\nlocale_dirs = locales\n');
    const calls = Array.from({ length: 5000 }, (_, i) => `_("Message ${i}")`).join('\n');
    writeFileSync(join(p.root, 'app.py'), `from gettext import gettext as _\n${calls}\n`);

    // Through a shell, which reports how vorlane ended; core dumps allowed as
    // far as the limits let, into the shell's directory.
    const shell = spawn('sh', ['-c', 'ulimit -c unlimited 2>/dev/null; "$0" extract "$1"; echo "status $?"', BIN, p.root],
      { cwd, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, TMPDIR: temp } });
    let stdout = '';
    let stderr = '';
    shell.stdout.on('data', (chunk) => { stdout += chunk; });
    shell.stderr.on('data', (chunk) => { stderr += chunk; });
    const exited = new Promise((resolve) => shell.on('close', (code) => resolve(code)));
    await eventually(() => p.wrapper.pid() !== null, 'pybabel started', 60000);
    const pid = p.wrapper.pid();
    // pybabel has opened vorlane's hidden template and is extracting.
    const hidden = join(locales, '.messages.pot.');
    assert.ok(await freezeWhen(pid, () => openFiles(pid).some((file) => file.startsWith(hidden))), 'pybabel extracting');
    assert.equal(readdirSync(temp).length, 1);
    process.kill(parentOf(pid), 'SIGQUIT');
    await thawWhenAskedToEnd(pid);

    assert.equal(await exited, 0);
    // The shell saw SIGQUIT (128 + 3); it reports no core dump (dash: "Quit").
    assert.equal(stdout, 'status 131\n');
    assert.doesNotMatch(stderr, /core/i);
    assert.equal(alive(pid), false);
    assert.deepEqual(readdirSync(locales), []);
    assert.deepEqual(readdirSync(temp), []);
    assert.deepEqual(readdirSync(cwd), [], 'no core dump');
  } finally {
    p.remove();
    rmSync(temp, { recursive: true, force: true });
    rmSync(cwd, { recursive: true, force: true });
  }
});

// `vorlane check --fix` when a catalog changes while the check runs. The
// program is started with a preloaded test library that stops it at a chosen
// file open until the test has made its change, so each race takes the same
// course on every run: the change always lands in the window under test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, renameSync, rmSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const PRELOAD = process.env.VORLANE_PAUSE_OPEN;

const HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  + '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n';
// Removing "Gone" (four lines) moves the line of the "Bad" finding onto the
// msgid of "Kept": a fix from the old lines would overwrite its translation.
const GERMAN = `${HEADER}#: a.py:1\nmsgid "Gone"\nmsgstr "Weg"\n\n`
  + '#, python-format\nmsgid "Bad %(a)s"\nmsgstr "Schlecht %(b)s"\n\n'
  + '#, python-format\nmsgid "Kept %(a)s"\nmsgstr "Behalten %(a)s"\n';
const GERMAN_SAVED_MEANWHILE = `${HEADER}#, python-format\nmsgid "Bad %(a)s"\nmsgstr "Schlecht %(b)s"\n\n`
  + '#, python-format\nmsgid "Kept %(a)s"\nmsgstr "Behalten %(a)s"\n';
const FRENCH = `${HEADER}#, fuzzy\nmsgid "Hello"\nmsgstr "Bonjour"\n`;
const FRENCH_FIXED = `${HEADER}msgid "Hello"\nmsgstr "Bonjour"\n`;
const OUTSIDE = `${HEADER}msgid "Elsewhere"\nmsgstr "Anderswo"\n`;

function project() {
  const root = mkdtempSync(join(tmpdir(), 'vorlane-fix-race-'));
  writeFileSync(join(root, 'setup.py'), '');
  const de = join(root, 'locales/de/LC_MESSAGES/messages.po');
  const fr = join(root, 'locales/fr/LC_MESSAGES/admin.po');
  for (const [path, text] of [[de, GERMAN], [fr, FRENCH]]) {
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
  }
  return { root, de, fr };
}

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// Runs `check --fix` stopped at the open that `pause` chooses; `duringPause`
// runs while it is stopped, then the program goes on to its end.
async function fixWithPause(root, pause, duringPause) {
  const handshake = mkdtempSync(join(tmpdir(), 'vorlane-pause-'));
  try {
    const child = spawn(BIN, ['check', '--fix', '--output-format', 'json'], {
      cwd: root,
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        ...process.env,
        NO_COLOR: '1',
        LD_PRELOAD: PRELOAD,
        VORLANE_PAUSE_DIR: handshake,
        ...pause,
        // A sanitizer build wants its runtime first among the libraries.
        ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'verify_asan_link_order=0'].filter(Boolean).join(':'),
      },
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    let exitCode = null;
    const exited = new Promise((resolve) => child.on('close', (code) => { exitCode = code; resolve(code); }));

    const deadline = Date.now() + 60_000;
    while (!existsSync(join(handshake, 'paused'))) {
      if (exitCode !== null) assert.fail(`ended (${exitCode}) without reaching the pause:\n${stderr}`);
      if (Date.now() > deadline) {
        child.kill();
        assert.fail('never reached the pause');
      }
      await sleep(10);
    }
    duringPause();
    writeFileSync(join(handshake, 'resume'), '');
    const code = await exited;
    return { code, stdout, stderr };
  } finally {
    rmSync(handshake, { recursive: true, force: true });
  }
}

test('a catalog saved between the check and its fix is left alone; the others are fixed', async () => {
  const { root, de, fr } = project();
  try {
    // The first open of the catalog is the check's read, the second the fix's.
    const r = await fixWithPause(root, { VORLANE_PAUSE_MATCH: 'de/LC_MESSAGES/messages.po', VORLANE_PAUSE_NTH: '2' },
      () => writeFileSync(de, GERMAN_SAVED_MEANWHILE));
    assert.equal(r.stderr, `error: ${de} changed while it was checked; not fixed\n`);
    assert.equal(r.code, 1);
    assert.equal(readFileSync(de, 'utf8'), GERMAN_SAVED_MEANWHILE);
    assert.equal(readFileSync(fr, 'utf8'), FRENCH_FIXED);
    // The report is the second check's: what the files hold now.
    const codes = JSON.parse(r.stdout).map((f) => `${f.filename.endsWith('messages.po') ? 'de' : 'fr'} ${f.code}`);
    assert.ok(codes.includes('de po/format-mismatch'), codes.join(', '));
    assert.ok(!codes.includes('fr po/fuzzy'), codes.join(', '));
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

test('a symbolic link swapped in before the fix is written is refused and its target kept', async () => {
  const { root, de, fr } = project();
  const outside = mkdtempSync(join(tmpdir(), 'vorlane-outside-'));
  const target = join(outside, 'elsewhere.po');
  writeFileSync(target, OUTSIDE);
  try {
    // The fix's temporary file, created once the text has been read again and found unchanged.
    const r = await fixWithPause(root, { VORLANE_PAUSE_MATCH: 'messages.po', VORLANE_PAUSE_CREATING: '1' }, () => {
      symlinkSync(target, join(dirname(de), 'swap'));
      renameSync(join(dirname(de), 'swap'), de);
    });
    assert.equal(r.stderr, `error: ${de} changed while it was checked; not fixed\n`);
    assert.equal(r.code, 1);
    assert.equal(readFileSync(target, 'utf8'), OUTSIDE);
    assert.ok(lstatSync(de).isSymbolicLink());
    assert.equal(readlinkSync(de), target);
    // Nothing else left behind beside it: the temporary file is gone.
    assert.deepEqual(readdirSync(dirname(de)), ['messages.po']);
    assert.equal(readFileSync(fr, 'utf8'), FRENCH_FIXED);
  } finally {
    rmSync(root, { recursive: true, force: true });
    rmSync(outside, { recursive: true, force: true });
  }
});

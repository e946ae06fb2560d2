// `vorlane check` run as a process against fixture projects: report formats,
// exit codes, code validation, path restriction and --fix.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const FIXTURES = process.env.VORLANE_FIXTURES;
const PROJECT = join(FIXTURES, 'check/project');
const GOLDENS = join(FIXTURES, 'check/goldens');
const FORMATS = ['concise', 'full', 'json', 'json-lines', 'github', 'gitlab', 'junit', 'grouped', 'pylint'];
const URL_BASE_PLACEHOLDER = '{RULES_URL_BASE}';
// The fixture keeps locales/de/stray.po outside the catalog layout: it is
// never read, and check says so.
const strayWarning = (project) => `warning: ${realpathSync(project)}/locales holds 1 .po file that is not read: `
  + 'vorlane reads a catalog only as <locale>/LC_MESSAGES/<domain>.po in a locale directory\n';

function check(args, { cwd = PROJECT, env = {} } = {}) {
  const r = spawnSync(BIN, ['check', ...args], {
    cwd,
    encoding: 'utf8',
    input: '',
    timeout: 60000,
    env: { ...process.env, NO_COLOR: '1', ...env },
  });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

function copyProject(source) {
  const dir = mkdtempSync(join(tmpdir(), 'vorlane-check-'));
  cpSync(source, dir, { recursive: true });
  return dir;
}

// The rule address base is a build setting; goldens hold a placeholder.
function withPlaceholder(text) {
  return text.replace(/https?:\/\/[^"]*\/rules\//g, URL_BASE_PLACEHOLDER);
}

function expectGolden(name, actual) {
  const file = join(GOLDENS, name);
  if (process.env.VORLANE_UPDATE_GOLDENS) {
    writeFileSync(file, actual);
    return;
  }
  assert.equal(actual, readFileSync(file, 'utf8'), name);
}

test('every format matches its golden, without colour when stdout is not a terminal', () => {
  for (const format of FORMATS) {
    // NO_COLOR unset: a pipe alone must turn colour off.
    const env = { ...process.env };
    delete env.NO_COLOR;
    const r = spawnSync(BIN, ['check', '--output-format', format], { cwd: PROJECT, encoding: 'utf8', env });
    assert.equal(r.status, 1, format);
    assert.equal(r.stderr, strayWarning(PROJECT), format);
    assert.ok(!r.stdout.includes('\x1b'), format);
    expectGolden(`${format}.txt`, withPlaceholder(r.stdout));
  }
});

test('machine formats parse', () => {
  const json = JSON.parse(check(['--output-format', 'json']).stdout);
  assert.ok(json.length > 0);
  for (const item of json) {
    assert.deepEqual(Object.keys(item), ['code', 'message', 'location', 'end_location', 'filename', 'severity', 'url', 'fix']);
  }
  const lines = check(['--output-format', 'json-lines']).stdout.trimEnd().split('\n').map((l) => JSON.parse(l));
  assert.deepEqual(lines, json);
  const gitlab = JSON.parse(check(['--output-format', 'gitlab']).stdout);
  assert.equal(gitlab.length, json.length);
  assert.ok(gitlab.every((item) => /^[0-9a-f]{16}$/.test(item.fingerprint)));

  const dir = mkdtempSync(join(tmpdir(), 'vorlane-junit-'));
  try {
    const file = join(dir, 'report.xml');
    writeFileSync(file, check(['--output-format', 'junit']).stdout);
    const lint = spawnSync('xmllint', ['--noout', file], { encoding: 'utf8' });
    assert.equal(lint.status, 0, lint.stderr);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }

  for (const line of check(['--output-format', 'github']).stdout.trimEnd().split('\n')) {
    assert.match(line, /^::(error|warning|notice) title=vorlane \([a-z]+\/[a-z-]+\),file=[^,]+,line=\d+,col=\d+::/);
  }
});

test('exit codes', () => {
  const findings = check([]);
  assert.equal(findings.code, 1);
  assert.match(findings.stdout, /\nFound \d+ errors\.\n$/);

  const zero = check(['--exit-zero']);
  assert.equal(zero.code, 0);
  assert.equal(zero.stdout, findings.stdout);

  const clean = check([], { cwd: join(FIXTURES, 'check/clean') });
  assert.deepEqual(clean, { code: 0, stdout: 'All checks passed!\n', stderr: '' });
  const cleanJson = check(['--output-format', 'json'], { cwd: join(FIXTURES, 'check/clean') });
  assert.deepEqual(cleanJson, { code: 0, stdout: '[]\n', stderr: '' });
});

test('unknown codes are refused before any work', () => {
  const codes = readFileSync(join(FIXTURES, 'check/valid_codes.txt'), 'utf8');
  for (const args of [
    ['--select', 'PO/FUZZY'],
    ['--select', 'po/fuzzy,'],
    ['--select', 'po/fuzzy', '--ignore', 'po/nope'],
  ]) {
    const r = check(args);
    const bad = args.at(-1).split(',').find((c) => c === '' || c !== c.toLowerCase() || c === 'po/nope');
    assert.equal(r.code, 2, args.join(' '));
    assert.equal(r.stdout, '', args.join(' '));
    assert.equal(r.stderr, `error: unknown diagnostic code '${bad}'\nvalid codes: ${codes}`, args.join(' '));
  }
});

test('select and ignore', () => {
  const only = JSON.parse(check(['--select', 'po/fuzzy', '--output-format', 'json']).stdout);
  assert.ok(only.length > 0);
  assert.ok(only.every((f) => f.code === 'po/fuzzy'));

  const all = JSON.parse(check(['--output-format', 'json']).stdout);
  const ignored = JSON.parse(check(['--select', 'all', '--ignore', 'po/fuzzy', '--output-format', 'json']).stdout);
  assert.deepEqual(ignored, all.filter((f) => f.code !== 'po/fuzzy'));

  // "all" in ignore matches no code: nothing is ignored, and check says so.
  const ignoreAll = check(['--ignore', 'all', '--output-format', 'json']);
  assert.deepEqual(JSON.parse(ignoreAll.stdout), all);
  assert.equal(ignoreAll.stderr, "warning: 'all' in --ignore ignores nothing: only --select reads it as every code\n"
    + strayWarning(PROJECT));
  assert.equal(ignoreAll.code, check(['--output-format', 'json']).code);
  assert.doesNotMatch(check(['--select', 'all', '--ignore', 'po/fuzzy']).stderr, /'all'/);
});

test('paths restrict the findings; the first path decides the project', () => {
  const all = JSON.parse(check(['--output-format', 'json']).stdout);
  const app = JSON.parse(check([join(PROJECT, 'app'), '--output-format', 'json']).stdout);
  assert.ok(app.length > 0);
  assert.deepEqual(app, all.filter((f) => f.filename.startsWith('app/')));

  const views = JSON.parse(check(['app/views.py', '--output-format', 'json']).stdout);
  assert.deepEqual(views, all.filter((f) => f.filename === 'app/views.py'));

  // Without a path, check reports the whole project, also from a
  // subdirectory; "." reports that directory alone.
  assert.deepEqual(JSON.parse(check(['--output-format', 'json'], { cwd: join(PROJECT, 'app') }).stdout), all);
  assert.deepEqual(JSON.parse(check(['.', '--output-format', 'json'], { cwd: join(PROJECT, 'app') }).stdout), app);

  // A second path in another project restricts, but is not analysed.
  const other = JSON.parse(check([join(PROJECT, 'app'), join(FIXTURES, 'check/broken'), '--output-format', 'json']).stdout);
  assert.deepEqual(other, app);
});

test('a path that does not exist is an error, not a clean run', () => {
  const r = check(['app', 'no/such/dir']);
  assert.equal(r.code, 2);
  assert.equal(r.stdout, '');
  assert.equal(r.stderr, 'error: no/such/dir: No such file or directory\n');
});

test('a catalog that does not load is reported and fails the run', () => {
  const cwd = join(FIXTURES, 'check/broken');
  const r = check([], { cwd });
  assert.equal(r.code, 1);
  assert.match(r.stderr, /^error: .*locales\/de\/LC_MESSAGES\/messages\.po: .+\n$/);
  // A failed run never says it passed.
  assert.equal(r.stdout, '');
  assert.equal(check(['--exit-zero'], { cwd }).code, 0);
});

test('--fix rewrites exactly the targeted entries, keeping line endings', () => {
  const dir = copyProject(join(FIXTURES, 'check/fixmatrix'));
  try {
    const r = check(['--fix', '--output-format', 'json'], { cwd: dir });
    assert.equal(r.stderr, '');
    const remaining = JSON.parse(r.stdout);
    assert.ok(!remaining.some((f) => f.code === 'po/fuzzy'), 'every fuzzy flag removed');
    for (const locale of ['lf', 'crlf', 'nofinal', 'noplural', 'zero', 'huge']) {
      const actual = readFileSync(join(dir, `locales/${locale}/LC_MESSAGES/messages.po`), 'utf8');
      const expected = readFileSync(join(FIXTURES, `check/fixmatrix_expected/${locale}.po`), 'utf8');
      assert.equal(actual, expected, locale);
    }
    // Every fixed file still loads: a second run reports no load error.
    assert.equal(check([], { cwd: dir }).stderr, '');
    // Fixing again changes nothing more.
    check(['--fix'], { cwd: dir });
    assert.equal(readFileSync(join(dir, 'locales/lf/LC_MESSAGES/messages.po'), 'utf8'),
      readFileSync(join(FIXTURES, 'check/fixmatrix_expected/lf.po'), 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('--fix leaves a read-only catalog intact and reports it', () => {
  const dir = copyProject(PROJECT);
  const catalog = join(dir, 'locales/de/LC_MESSAGES/messages.po');
  const before = readFileSync(catalog, 'utf8');
  try {
    chmodSync(catalog, 0o444);
    const r = check(['--fix', '--exit-zero'], { cwd: dir });
    assert.equal(r.code, 1);
    assert.equal(r.stderr, `error: ${catalog}: Permission denied\n${strayWarning(dir)}`);
    assert.equal(readFileSync(catalog, 'utf8'), before);
    assert.match(r.stdout, /po\/fuzzy/);
    assert.ok(existsSync(catalog));
  } finally {
    chmodSync(catalog, 0o644);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('--fix on the fuzzy entry removes it from the report', () => {
  const dir = copyProject(PROJECT);
  try {
    const before = JSON.parse(check(['--output-format', 'json'], { cwd: dir }).stdout);
    assert.ok(before.some((f) => f.code === 'po/fuzzy'));
    const after = JSON.parse(check(['--fix', '--output-format', 'json'], { cwd: dir }).stdout);
    assert.ok(!after.some((f) => f.code === 'po/fuzzy'));
    assert.ok(!readFileSync(join(dir, 'locales/de/LC_MESSAGES/messages.po'), 'utf8').includes('#, fuzzy'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

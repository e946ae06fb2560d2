// The binary's command-line contract: where help, version and usage errors go,
// and with which exit code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const FIXTURES = process.env.VORLANE_FIXTURES;

function run(args) {
  const r = spawnSync(BIN, args, { encoding: 'utf8', input: '', timeout: 20000 });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

test('help and version go to stdout with exit code 0', () => {
  const cases = [
    [['--help'], readFileSync(join(FIXTURES, 'cli/help/vorlane.txt'), 'utf8')],
    [['help', 'check'], readFileSync(join(FIXTURES, 'cli/help/check.txt'), 'utf8')],
    [['stats', '-h'], readFileSync(join(FIXTURES, 'cli/help/stats.txt'), 'utf8')],
    [['--version'], 'vorlane 0.3.0\n'],
    [['-V'], 'vorlane 0.3.0\n'],
  ];
  for (const [args, expected] of cases) {
    const r = run(args);
    assert.equal(r.code, 0, args.join(' '));
    assert.equal(r.stdout, expected, args.join(' '));
    assert.equal(r.stderr, '', args.join(' '));
  }
});

test('rejected command lines go to stderr with exit code 2', () => {
  const cases = [
    ['chek'],
    ['--stdio'],
    ['check', '--output-format', 'JSON'],
    ['check', '--output-format', 'json', '--output-format', 'json'],
    ['stats', '--output-format', 'concise'],
    ['extract', 'a', 'b'],
    ['extract', '-l', 'de'],
    ['check', '--version'],
    ['lsp', 'x'],
  ];
  for (const args of cases) {
    const r = run(args);
    assert.equal(r.code, 2, args.join(' '));
    assert.equal(r.stdout, '', args.join(' '));
    assert.match(r.stderr, /^error: /, args.join(' '));
    assert.match(r.stderr, /\nUsage: vorlane/, args.join(' '));
  }
});

test('a misspelt subcommand and option get a suggestion', () => {
  assert.match(run(['stast']).stderr, /tip: a similar subcommand exists: 'stats'/);
  assert.match(run(['check', '--exitzero']).stderr, /tip: a similar argument exists: '--exit-zero'/);
});

test('no subcommand, lsp and lsp --stdio all start the language server', () => {
  for (const args of [[], ['lsp'], ['lsp', '--stdio']]) {
    const r = run(args);  // stdin is empty: the server starts and ends at once
    assert.equal(r.code, 0, args.join(' '));
    assert.equal(r.stdout, '', args.join(' '));
    assert.match(r.stderr, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO vorlane: vorlane v0\.3\.0 \(built 2026-09-22T14:28:53Z\) starting\n/,
      args.join(' '));
  }
});

test('commands write no log lines, whatever the log filter says', () => {
  const r = spawnSync(BIN, ['check', '--exit-zero'], {
    cwd: join(FIXTURES, 'check/clean'),
    encoding: 'utf8',
    env: { ...process.env, VORLANE_LOG: 'trace' },
  });
  assert.equal(r.status, 0);
  assert.equal(r.stderr, '');
});

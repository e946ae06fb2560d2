// `vorlane stats` run as a process: the table and the JSON rows on a project
// with a template, three locales, fuzzy, obsolete, plural and context entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const FIXTURES = process.env.VORLANE_FIXTURES;
const PROJECT = join(FIXTURES, 'stats/project');

function stats(args, { cwd = PROJECT } = {}) {
  const r = spawnSync(BIN, ['stats', ...args], { cwd, encoding: 'utf8', input: '', timeout: 60000 });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

const TABLE = [
  'Locale   Messages   Translated   Fuzzy   Missing',
  'de              4      2 (50%)       1         1',
  'pt_BR           4       0 (0%)       1         3',
  'zh              4      1 (25%)       0         3',
  '',
].join('\n');

const JSON_ROWS = [
  '[',
  '  {"locale":"de","total":4,"translated":2,"translated_pct":50,"fuzzy":1,"missing":1},',
  '  {"locale":"pt_BR","total":4,"translated":0,"translated_pct":0,"fuzzy":1,"missing":3},',
  '  {"locale":"zh","total":4,"translated":1,"translated_pct":25,"fuzzy":0,"missing":3}',
  ']',
  '',
].join('\n');

test('table and JSON reports', () => {
  assert.deepEqual(stats([]), { code: 0, stdout: TABLE, stderr: '' });
  assert.deepEqual(stats(['--output-format', 'json']), { code: 0, stdout: JSON_ROWS, stderr: '' });
  // Only the first path counts; a path below the root finds the root.
  assert.deepEqual(stats([join(PROJECT, 'locales'), '/nonexistent'], { cwd: tmpdir() }).stdout, TABLE);
});

test('templates only, or nothing at all: stats says where it looked', () => {
  const only = realpathSync(join(FIXTURES, 'stats/templates_only'));
  const looked = `no catalogs found in ${only}/locales. Set \`locale_dirs\` in vorlane.toml to the directories that `
    + 'hold the catalogs.\n';
  assert.deepEqual(stats([only]), {
    code: 0, stdout: 'Locale   Messages   Translated   Fuzzy   Missing\n', stderr: looked,
  });
  assert.deepEqual(stats([only, '--output-format', 'json']), { code: 0, stdout: '[]\n', stderr: looked });
});

test('a catalog that does not load is reported and left out', () => {
  const dir = mkdtempSync(join(tmpdir(), 'vorlane-stats-'));
  try {
    cpSync(PROJECT, dir, { recursive: true });
    const broken = join(dir, 'locales/zh/LC_MESSAGES/messages.po');
    writeFileSync(broken, 'msgid "unterminated\n');
    const r = stats([dir]);
    assert.equal(r.code, 0);
    assert.match(r.stderr, new RegExp(`^error: ${broken.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}: .+\n$`));
    assert.equal(r.stdout, TABLE.split('\n').filter((l) => !l.startsWith('zh')).join('\n'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// `vorlane check` on a project with a source nested deeper than the Python
// grammar's scanner can record: the run ends normally with its report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { nestedBlocks } from '../support/nested_blocks.mjs';

const BIN = process.env.VORLANE_BIN;
const FIXTURES = process.env.VORLANE_FIXTURES;

test('check ends with an exit code, not a signal, on 2,000 nested blocks', () => {
  const dir = mkdtempSync(join(tmpdir(), 'vorlane-check-'));
  try {
    cpSync(join(FIXTURES, 'server/basic'), dir, { recursive: true });
    writeFileSync(join(dir, 'deep.py'), nestedBlocks(2000));
    const r = spawnSync(BIN, ['check', '--output-format', 'json'], {
      cwd: dir, encoding: 'utf8', input: '', timeout: 120000, maxBuffer: 64 * 1024 * 1024,
    });
    assert.equal(r.error, undefined);
    assert.equal(r.signal, null, r.stderr);
    assert.ok(r.status === 0 || r.status === 1, `exit code ${r.status}: ${r.stderr}`);
    const findings = JSON.parse(r.stdout);
    // The basic project's own findings are still reported beside the deep file.
    assert.ok(findings.some((f) => f.code === 'msg/unknown-id' && /Not in any catalog/.test(f.message)),
      r.stdout.slice(0, 2000));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// A configuration key of 60,000 dotted components (120 KB), deeper than the
// TOML reader's recursion can take: the file counts as one that cannot be
// parsed, reported as such (pyproject.toml only when it mentions us), and
// the run goes on with the other sources and the defaults.
const DEEP_KEY = `${Array(60000).fill('a').join('.')} = 1\n`;
const UNPARSABLE = 'cannot be parsed (nested more than 1000 levels deep); the whole file is ignored';
const DEEP_FILES = [
  { name: 'vorlane.toml', text: `default_locale = "de"\n${DEEP_KEY}`, warning: `vorlane.toml:2: ${UNPARSABLE}` },
  { name: 'pyproject.toml', text: `[tool.vorlane]\nlocale_dirs = ["nowhere"]\n[tool.other]\n${DEEP_KEY}`,
    warning: `pyproject.toml:4: ${UNPARSABLE}` },
  { name: 'pyproject.toml', text: `[project]\nname = "app"\n[tool.other]\n${DEEP_KEY}`, warning: null },
];

for (const { name, text, warning } of DEEP_FILES) {
  test(`check and stats end normally with a 60,000-component key in ${name}${warning ? '' : ' of another tool'}`, () => {
    const dir = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-check-')));
    try {
      cpSync(join(FIXTURES, 'server/basic'), dir, { recursive: true });
      writeFileSync(join(dir, name), text);
      const check = spawnSync(BIN, ['check', '--output-format', 'json'], {
        cwd: dir, encoding: 'utf8', input: '', timeout: 60000,
      });
      assert.equal(check.signal, null, check.stderr);
      assert.equal(check.status, 1, check.stderr);
      assert.equal(check.stderr, warning ? `warning: ${join(dir, warning)}\n` : '');
      // The catalogs under locales/ are found: no locale_dirs of the ignored file applies.
      assert.ok(JSON.parse(check.stdout).some((f) => f.code === 'msg/unknown-id'), check.stdout);

      const stats = spawnSync(BIN, ['stats'], { cwd: dir, encoding: 'utf8', input: '', timeout: 60000 });
      assert.equal(stats.signal, null, stats.stderr);
      assert.equal(stats.status, 0);
      assert.match(stats.stdout, /^de /m);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

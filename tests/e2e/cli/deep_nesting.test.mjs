// `vorlane check` on a project with a source nested deeper than the Python
// grammar's scanner can record: the run ends normally with its report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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

// `vorlane check` on a project whose paths and msgids hold line breaks: the
// "github" report keeps one workflow command per finding, so no input can
// forge a command.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BIN = process.env.VORLANE_BIN;
const PROJECT = join(process.env.VORLANE_FIXTURES, 'check/project');
const EVIL_DIR = 'x\n::error title=Injected::spoofed\n';

function check(cwd, format) {
  const r = spawnSync(BIN, ['check', '--output-format', format], {
    cwd, encoding: 'utf8', input: '', timeout: 60000, env: { ...process.env, NO_COLOR: '1' },
  });
  assert.equal(r.status, 1, r.stderr);
  return r.stdout;
}

// Lines as a CI runner reads them: CR, LF and CR LF all end a line.
const linesOf = (text) => text.replace(/\n$/, '').split(/\r\n|\r|\n/);

test('a line break in a path or msgid yields exactly one line per finding', () => {
  const dir = mkdtempSync(join(tmpdir(), 'vorlane-breaks-'));
  try {
    cpSync(PROJECT, dir, { recursive: true });
    mkdirSync(join(dir, EVIL_DIR));
    writeFileSync(join(dir, EVIL_DIR, 'evil.py'), 'from flask_babel import gettext as _\n_("Unknown one")\n');
    writeFileSync(join(dir, 'app', 'cr.py'),
      'from flask_babel import gettext as _\n_("a\\r::error title=Forged::spoofed")\n_("b\\napp/x.py:1:1: forged")\n');

    const findings = JSON.parse(check(dir, 'json'));
    const evil = findings.filter((f) => f.filename === `${EVIL_DIR}/evil.py`);
    assert.equal(evil.length, 1, 'the file under the odd directory is checked');
    assert.ok(findings.some((f) => f.message.includes('\r::error')), 'the CR reaches a message');

    // GitHub: every line is one workflow command, one per finding; the summary
    // line, when present, follows the commands.
    const github = linesOf(check(dir, 'github'));
    const commands = github.filter((l) => l.startsWith('::'));
    assert.equal(commands.length, findings.length, github.join('\n'));
    for (const line of commands) {
      assert.match(line, /^::(error|warning|notice) title=vorlane \([a-z/-]+\),file=[^,:]+,line=\d+,col=\d+::/);
    }
    assert.ok(github.slice(commands.length).every((l) => !l.startsWith('::')), github.join('\n'));
    assert.ok(!github.some((l) => l.includes('Injected') && !l.includes('%3A%3Aerror title=Injected%3A%3A')));
    assert.ok(commands.some((l) => l.endsWith('a%0D::error title=Forged::spoofed\' is in no catalog or template')),
      github.join('\n'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

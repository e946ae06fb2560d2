// The log output on stderr and its VORLANE_LOG filter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rawSession, request, notification } from '../support/raw_client.mjs';

const LINE = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR) [a-z:]+: .*$/;

// A short session that produces lines of several targets and levels.
async function run(env) {
  const session = rawSession({ env });
  session.send(
    request(0, 'initialize', { capabilities: {} }),
    notification('initialized', {}),
    notification('vorlane/unknownNotification', {}),
    request(1, 'shutdown'),
  );
  await session.waitForMessages(2);
  session.send(notification('exit'));
  assert.deepEqual(await session.exited, { code: 0, signal: null });
  const lines = session.stderr().split('\n').filter(Boolean);
  for (const line of lines) assert.match(line, LINE);
  return lines;
}

const has = (lines, re) => lines.some((l) => re.test(l));

test('unset, empty or unparsable filters show INFO and up of every target', async () => {
  for (const value of [undefined, '', 'verbose', 'vorlane::server=loud', 'debug,[span]']) {
    const lines = await run(value === undefined ? {} : { VORLANE_LOG: value });
    assert.ok(has(lines, /  INFO vorlane: vorlane v0\.3\.0 \(built 2026-09-22T14:28:53Z\) starting$/), value);
    assert.ok(has(lines, /  INFO vorlane::server: vorlane initialized$/), value);
    assert.ok(!has(lines, / DEBUG /), value);
  }
});

test('target directives select lines by target and level', async () => {
  let lines = await run({ VORLANE_LOG: 'vorlane::server=debug' });
  assert.ok(has(lines, / INFO vorlane::server: vorlane initialized$/));
  assert.ok(!has(lines, / vorlane: /), 'targets no directive names are off');

  lines = await run({ VORLANE_LOG: 'info,vorlane::lsp=debug' });
  assert.ok(has(lines, /DEBUG vorlane::lsp: notification without a handler dropped method="vorlane\/unknownNotification"$/));
  assert.ok(has(lines, / INFO vorlane: vorlane v0\.3\.0/));

  // Only WARN and up: at most the warning about the missing workspace root
  // (the session announces none), if the start-up got to it before the exit.
  lines = await run({ VORLANE_LOG: 'vorlane=warn' });
  assert.ok(lines.every((l) => / WARN vorlane::server: the editor announced no workspace folder or root /.test(l)),
    lines.join('\n'));
});

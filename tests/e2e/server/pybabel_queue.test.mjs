// pybabel commands waiting for their turn: they do not hold up the rest of
// the protocol, a cancel reaches them at once, and the end of the connection
// ends the line (a running pybabel finishes; nothing waiting starts).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { rawSession, request, notification } from '../support/raw_client.mjs';
import { initializeParams } from '../support/lsp_client.mjs';
import { copyFixture, eventually } from './support.mjs';

// A stand-in pybabel for the fixture: logs "start <ms> <id>" and "end <ms>
// <id>" (the id is the locale argument), and "overlap <id>" when it starts
// while another run is inside. With `gate`, the first run waits for the file
// runs/go before it sleeps.
function standIn(fixture, { seconds, gate = false }) {
  const runs = fixture.file('runs');
  mkdirSync(runs);
  const wait = gate ? `mkdir '${runs}/first' 2>/dev/null && while [ ! -e '${runs}/go' ]; do sleep 0.01; done\n` : '';
  writeFileSync(fixture.file('pybabel'), `#!/bin/sh
id="$5"
mkdir '${runs}/inside' 2>/dev/null || echo "overlap $id" >> '${runs}/log'
echo "start $(date +%s%3N) $id" >> '${runs}/log'
${wait}sleep ${seconds}
echo "end $(date +%s%3N) $id" >> '${runs}/log'
rmdir '${runs}/inside' 2>/dev/null
exit 0
`);
  chmodSync(fixture.file('pybabel'), 0o755);
  writeFileSync(fixture.file('vorlane.toml'), `pybabel_path = "${fixture.file('pybabel')}"\n`);
  const log = () => (existsSync(`${runs}/log`) ? readFileSync(`${runs}/log`, 'utf8') : '')
    .split('\n').filter((line) => line).map((line) => line.split(' '));
  return {
    log,
    started: () => log().filter(([what]) => what === 'start').map(([, ms, id]) => ({ ms: Number(ms), id })),
    ended: () => log().filter(([what]) => what === 'end').map(([, , id]) => id),
    overlaps: () => log().filter(([what]) => what === 'overlap'),
    open: () => writeFileSync(`${runs}/go`, ''),
  };
}

// A server on the fixture, initialized and with its configuration read (the
// first rebuild is done); `compile(id)` is a request whose locale argument is its id.
async function serve(fixture) {
  const session = rawSession();
  session.send(request(0, 'initialize', initializeParams({ rootPath: fixture.root })), notification('initialized', {}));
  await eventually(() => /catalog index rebuilt/.test(session.stderr()), 'the first rebuild');
  const answer = (id) => session.messages.find((m) => m.id === id && !m.method);
  const compile = (id) => request(id, 'workspace/executeCommand', { command: 'vorlane.compile', arguments: [String(id)] });
  return { session, answer, compile };
}

test('200 queued commands and the end of input: no new run starts, the process ends after the running one', async () => {
  const fixture = copyFixture('maintenance');
  const runs = standIn(fixture, { seconds: 0.3 });
  const { session, answer, compile } = await serve(fixture);
  try {
    const ids = Array.from({ length: 200 }, (_, i) => i + 1);
    session.send(...ids.map(compile));
    // The input ends right after a run started: the next one would be due in 0.3 s.
    await eventually(() => runs.started().length === 1, 'the first run');
    session.closeInput();
    const inputEnded = Date.now();
    assert.deepEqual(await session.exited, { code: 0, signal: null });
    const exitedAfter = Date.now() - inputEnded;

    const [first] = runs.started().map(({ id }) => id);
    assert.equal(runs.started().length, 1, 'only the run under way when the input ended');
    assert.deepEqual(runs.ended(), [first], 'the running one finished');
    assert.ok(exitedAfter < 1300, `exited ${exitedAfter} ms after the end of input`);
    // Every waiting command was given up, and said so while the output was open.
    const waiting = ids.filter((id) => String(id) !== first);
    await eventually(() => waiting.every((id) => answer(id)), 'the answers of the waiting commands', 5000);
    for (const id of waiting) assert.equal(answer(id).error?.code, -32800, `command ${id}`);
  } finally {
    session.child.kill('SIGKILL');
    fixture.remove();
  }
});

test('a cancel reaches a waiting command at once, however many wait, and it never runs', async () => {
  const fixture = copyFixture('maintenance');
  // The first run holds its turn until the test opens the gate.
  const runs = standIn(fixture, { seconds: 0.01, gate: true });
  const { session, answer, compile } = await serve(fixture);
  try {
    session.send(compile(1));
    await eventually(() => runs.started().length === 1, 'the first run');
    const ids = Array.from({ length: 200 }, (_, i) => i + 2);
    const odd = ids.filter((id) => id % 2 === 1);
    const even = ids.filter((id) => id % 2 === 0);
    session.send(...ids.map(compile), ...odd.map((id) => notification('$/cancelRequest', { id })));
    await eventually(() => odd.every((id) => answer(id)), 'the answers to the cancelled commands');
    assert.equal(runs.started().length, 1, 'answered while the first run still held its turn');
    for (const id of odd) assert.equal(answer(id).error?.code, -32800, `command ${id}`);

    runs.open();
    await eventually(() => even.every((id) => answer(id)), 'the answers to the other commands', 60000);
    for (const id of even) assert.deepEqual(answer(id).result, null, `command ${id}`);
    const ran = runs.started().map(({ id }) => Number(id));
    assert.deepEqual(ran.slice(1).sort((a, b) => a - b), even, 'every other command, and no cancelled one');
    assert.deepEqual(runs.overlaps(), []);
    session.send(request(1000, 'shutdown'), notification('exit'));
    assert.deepEqual(await session.exited, { code: 0, signal: null });
  } finally {
    session.child.kill('SIGKILL');
    fixture.remove();
  }
});

test('hover is answered while 100 commands wait for their turn', async () => {
  const fixture = copyFixture('maintenance');
  const runs = standIn(fixture, { seconds: 0.01, gate: true });
  const { session, answer, compile } = await serve(fixture);
  try {
    const uri = `file://${fixture.file('app.py')}`;
    session.send(notification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'python', version: 1, text: readFileSync(fixture.file('app.py'), 'utf8') },
    }));
    const ids = Array.from({ length: 100 }, (_, i) => i + 1);
    session.send(...ids.map(compile));
    await eventually(() => runs.started().length === 1, 'the first run');

    const asked = performance.now();
    session.send(request(500, 'textDocument/hover', { textDocument: { uri }, position: { line: 2, character: 10 } }));
    await eventually(() => answer(500), 'the hover answer', 5000);
    const waited = performance.now() - asked;
    assert.ok(answer(500).result?.contents, JSON.stringify(answer(500)));
    assert.ok(waited < 200, `hover answered after ${waited.toFixed(0)} ms`);
    assert.equal(runs.started().length, 1, 'the commands were still waiting');

    runs.open();
    await eventually(() => ids.every((id) => answer(id)), 'the commands', 60000);
    session.send(request(1000, 'shutdown'), notification('exit'));
    assert.deepEqual(await session.exited, { code: 0, signal: null });
  } finally {
    session.child.kill('SIGKILL');
    fixture.remove();
  }
});

test('exit while commands wait: the running one finishes, no other starts', async () => {
  const fixture = copyFixture('maintenance');
  const runs = standIn(fixture, { seconds: 0.3 });
  const { session, compile } = await serve(fixture);
  try {
    session.send(...Array.from({ length: 50 }, (_, i) => compile(i + 1)));
    await eventually(() => runs.started().length === 1, 'the first run');
    const asked = Date.now();
    session.send(request(1000, 'shutdown'), notification('exit'));
    assert.deepEqual(await session.exited, { code: 0, signal: null });
    const exitedAfter = Date.now() - asked;
    const started = runs.started().map(({ id }) => id);
    assert.equal(started.length, 1);
    assert.deepEqual(runs.ended(), started);
    assert.ok(exitedAfter < 1300, `exited ${exitedAfter} ms after exit`);
  } finally {
    session.child.kill('SIGKILL');
    fixture.remove();
  }
});

// The transport under malformed input, cancellation and closed streams.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rawSession, request, notification } from '../support/raw_client.mjs';
import { frame } from '../support/lsp_client.mjs';

const init = (id = 0) => request(id, 'initialize', { capabilities: {} });

test('stdin at its end from the start: the start-up line, then exit code 0', async () => {
  const session = rawSession();
  session.closeInput();
  assert.deepEqual(await session.exited, { code: 0, signal: null });
  assert.equal(session.messages.length, 0);
  assert.match(
    session.stderr(),
    /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO vorlane: vorlane v0\.3\.0 \(built 2026-09-22T14:28:53Z\) starting\n$/,
  );
});

test('malformed JSON is answered with -32700 and the loop goes on', async () => {
  const session = rawSession();
  try {
    session.write(frame('{"jsonrpc":'));
    await session.waitForMessages(1);
    assert.deepEqual(session.messages[0].error.code, -32700);
    assert.equal(session.messages[0].id, null);
    session.send(init(1));
    await session.waitForMessages(2);
    assert.equal(session.messages[1].id, 1);
    assert.ok(session.messages[1].result.capabilities);
    // A frame without Content-Length is skipped; the next one is read.
    session.write(Buffer.from('Content-Type: x\r\n\r\n{}'));
    session.send(request(2, 'shutdown'));
    await session.waitForMessages(3);
    assert.deepEqual(session.messages[2], { jsonrpc: '2.0', id: 2, result: null });
    // Content-Length that is not digits only, or far too large.
    session.write(Buffer.from('Content-Length: +5\r\n\r\nhello'));
    session.write(Buffer.from('Content-Length: 99999999999999999999999\r\n\r\n'));
    session.send(request(3, 'shutdown'));
    await session.waitForMessages(4);
    assert.equal(session.messages[3].id, 3);
    assert.equal(session.messages[3].error.code, -32600);
    session.send(notification('exit'));
    assert.deepEqual(await session.exited, { code: 0, signal: null });
    assert.match(session.stderr(), /ERROR vorlane::lsp: framing error/);
  } finally {
    session.child.kill('SIGKILL');
  }
});

test('a body that ends early ends the run with code 0', async () => {
  const session = rawSession();
  session.write(Buffer.from('Content-Length: 100\r\n\r\n{"jsonrpc"'));
  session.closeInput();
  assert.deepEqual(await session.exited, { code: 0, signal: null });
  assert.match(session.stderr(), /input ended inside a message/);
});

test('cancelled requests are answered once, with -32800 when not answered before', async () => {
  const session = rawSession();
  try {
    const count = 150;
    const messages = [init(0)];
    for (let i = 1; i <= count; i++) {
      messages.push(request(i, 'vorlane/unknown'), notification('$/cancelRequest', { id: i }));
    }
    // Cancelling what is unknown or answered already changes nothing.
    messages.push(notification('$/cancelRequest', { id: 0 }), notification('$/cancelRequest', { id: 'nope' }));
    messages.push(request('last', 'shutdown'));
    session.send(...messages);
    await session.waitForMessages(count + 2);
    assert.equal(session.messages.at(-1).id, 'last');
    assert.equal(session.messages.at(-1).result, null);
    assert.ok(session.messages.find((m) => m.id === 0).result.capabilities);
    const answers = new Map();
    for (const m of session.messages.filter((m) => typeof m.id === 'number' && m.id > 0)) {
      assert.ok(!answers.has(m.id), `request ${m.id} answered twice`);
      answers.set(m.id, m.error.code);
    }
    assert.equal(answers.size, count);
    // Whether a cancel arrives before its request is answered is a race the
    // reader and the dispatcher run on every machine differently; either
    // answer is right, and each request gets exactly one. The unit tests of
    // the connection and the pybabel queue's e2e tests hold requests open so
    // that a cancel wins every time.
    for (const code of answers.values()) assert.ok(code === -32800 || code === -32601, `code ${code}`);
    session.send(notification('exit'));
    assert.deepEqual(await session.exited, { code: 0, signal: null });
    assert.equal(session.messages.length, count + 2);
  } finally {
    session.child.kill('SIGKILL');
  }
});

test('exit before initialize ends the process with 0', async () => {
  const session = rawSession();
  session.send(notification('exit'));
  assert.deepEqual(await session.exited, { code: 0, signal: null });
});

test('a closed stdout ends the run with 0', async () => {
  const session = rawSession();
  session.child.stdout.destroy();
  // Enough output to meet the closed pipe.
  const messages = [init(0)];
  for (let i = 1; i <= 50; i++) messages.push(request(i, 'vorlane/unknown'));
  session.send(...messages);
  assert.deepEqual(await session.exited, { code: 0, signal: null });
});

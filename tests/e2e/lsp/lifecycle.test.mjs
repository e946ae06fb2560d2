// The server's lifecycle as an editor's protocol client sees it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { connect, startSession, initializeParams, FIXTURES } from '../support/lsp_client.mjs';

const golden = (name) => JSON.parse(readFileSync(path.join(FIXTURES, 'lsp', name), 'utf8'));

async function rejectsWith(promise, code) {
  await assert.rejects(promise, (error) => {
    assert.equal(error.code, code, `expected error ${code}, got ${error.code} (${error.message})`);
    return true;
  });
}

test('requests before initialize get "Server not initialized"', async () => {
  const session = connect();
  try {
    await rejectsWith(session.connection.sendRequest('textDocument/hover', {}), -32002);
    await rejectsWith(session.connection.sendRequest('shutdown'), -32002);
    const result = await session.initialize();
    assert.ok(result.capabilities);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
  }
});

test('initialize answers the golden capabilities for each position encoding', async () => {
  const cases = [
    { name: 'utf-8 offered', params: initializeParams({ utf8: true }), want: 'initialize_result_utf8.json' },
    {
      name: 'utf-8 offered last',
      params: { capabilities: { general: { positionEncodings: ['utf-16', 'utf-8'] } } },
      want: 'initialize_result_utf8.json',
    },
    { name: 'utf-16 only', params: initializeParams({ utf8: false }), want: 'initialize_result_utf16.json' },
    {
      name: 'wrong case',
      params: { capabilities: { general: { positionEncodings: ['UTF-8'] } } },
      want: 'initialize_result_utf16.json',
    },
    { name: 'no general capabilities', params: { capabilities: {} }, want: 'initialize_result_utf16.json' },
  ];
  for (const c of cases) {
    const session = connect();
    try {
      const result = await session.connection.sendRequest('initialize', c.params);
      assert.deepEqual(result, golden(c.want), c.name);
    } finally {
      session.kill();
    }
  }
});

test('initialize with parameters of the wrong type is refused and may be retried', async () => {
  const session = connect();
  try {
    await rejectsWith(session.connection.sendRequest('initialize', { capabilities: 'none' }), -32602);
    await rejectsWith(session.connection.sendRequest('initialize', {}), -32602);
    const result = await session.connection.sendRequest('initialize', { capabilities: {} });
    assert.equal(result.capabilities.positionEncoding, 'utf-16');
  } finally {
    session.kill();
  }
});

test('a second initialize and requests after shutdown get "Invalid request"', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'vorlane-e2e-'));
  const session = await startSession({ rootPath: dir });
  try {
    await rejectsWith(session.connection.sendRequest('initialize', initializeParams()), -32600);
    await rejectsWith(session.connection.sendRequest('vorlane/unknown', {}), -32601);
    assert.equal(await session.connection.sendRequest('shutdown'), null);
    await rejectsWith(session.connection.sendRequest('textDocument/hover', {}), -32600);
    await rejectsWith(session.connection.sendRequest('shutdown'), -32600);
    await session.connection.sendNotification('exit');
    assert.deepEqual(await session.exited, { code: 0, signal: null });
    assert.match(session.stderr(), / INFO vorlane::server: vorlane initialized\n/);
  } finally {
    session.kill();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('200 requests sent at once are all answered', async () => {
  const session = await startSession();
  try {
    const outcomes = await Promise.allSettled(
      Array.from({ length: 200 }, (_, i) => session.connection.sendRequest(`vorlane/unknown${i}`, { i })),
    );
    assert.equal(outcomes.length, 200);
    for (const outcome of outcomes) {
      assert.equal(outcome.status, 'rejected');
      assert.equal(outcome.reason.code, -32601);
    }
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
  }
});

test('exit without shutdown ends the process with 0 while stdin stays open', async () => {
  const session = await startSession();
  try {
    await session.connection.sendNotification('exit');
    assert.deepEqual(await session.exited, { code: 0, signal: null });
  } finally {
    session.kill();
  }
});

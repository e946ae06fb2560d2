// Input and output beyond what a well-behaved client sends or reads: JSON
// nested far too deeply, a frame larger than the body limit, and a client
// that stops reading while the edits go on. After each the server still
// answers, and memory stays bounded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { rawSession, request, notification } from '../support/raw_client.mjs';
import { frame, initializeParams } from '../support/lsp_client.mjs';
import { copyFixture, eventually, sleep } from '../server/support.mjs';

const CATALOG = 'locales/de/LC_MESSAGES/messages.po';
const deep = (levels) => '['.repeat(levels) + ']'.repeat(levels);
const vmRssKb = (pid) => Number(/^VmRSS:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
};
const unknownId = (msgid) => `msgid '${msgid}' is in no catalog or template`;

// A raw session on a copy of the basic fixture, initialized, with the index
// built (the first rebuild published the catalog).
async function startProject() {
  const fixture = copyFixture('basic');
  const session = rawSession();
  session.send(request('init', 'initialize', initializeParams({ rootPath: fixture.root })),
    notification('initialized', {}));
  const found = (predicate) => session.messages.find(predicate);
  const published = (uri) => session.messages.filter((m) => m.method === 'textDocument/publishDiagnostics' &&
    m.params.uri === uri).map((m) => m.params);
  try {
    await eventually(() => published(fixture.uri(CATALOG)).length > 0, 'the first rebuild', 20000);
  } catch (error) {
    session.child.kill('SIGKILL');
    fixture.remove();
    throw error;
  }
  let nextId = 1;
  return {
    session, fixture, found, published,
    // Sends a request and resolves with its answer.
    async call(method, params, timeoutMs = 20000) {
      const id = `r${nextId++}`;
      session.send(request(id, method, params));
      await eventually(() => found((m) => m.id === id), `the answer to ${method}`, timeoutMs);
      return found((m) => m.id === id);
    },
    // A hover on the catalog's "Hello" entry gives its translations.
    async expectHover() {
      const answer = await this.call('textDocument/hover',
        { textDocument: { uri: fixture.uri(CATALOG) }, position: { line: 5, character: 0 } });
      assert.match(answer.result.contents.value, /^\*\*msgid\*\* `Hello`/);
      assert.match(answer.result.contents.value, /\| de \| messages \| Hallo \|/);
    },
    async stop() {
      const answer = await this.call('shutdown');
      assert.equal(answer.result, null);
      session.send(notification('exit'));
      assert.deepEqual(await session.exited, { code: 0, signal: null });
    },
    // Whatever happened: no process left, no copy left.
    dispose() {
      session.child.kill('SIGKILL');
      fixture.remove();
    },
  };
}

test('100,000-deep JSON: a request is refused under its id, a notification dropped', async () => {
  const project = await startProject();
  const { session } = project;
  try {
    const levels = 100000;
    session.write(frame(`{"jsonrpc":"2.0","id":"cmd","method":"workspace/executeCommand",` +
      `"params":{"command":"vorlane.extract","arguments":${deep(levels)}}}`));
    session.write(frame(`{"jsonrpc":"2.0","id":"lens","method":"codeLens/resolve","params":{"range":` +
      `{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"data":${deep(levels)}}}`));
    // The id after the deep value is read all the same.
    session.write(frame(`{"jsonrpc":"2.0","params":{"textDocument":{"uri":"${project.fixture.uri('app.py')}"},` +
      `"position":${deep(levels)}},"method":"textDocument/hover","id":"late"}`));
    session.write(frame(`{"jsonrpc":"2.0","method":"workspace/didChangeWatchedFiles","params":{"changes":` +
      `${deep(levels)}}}`));
    for (const id of ['cmd', 'lens', 'late']) {
      await eventually(() => project.found((m) => m.id === id), `the answer to ${id}`);
      const answer = project.found((m) => m.id === id);
      assert.equal(answer.error.code, -32600, JSON.stringify(answer));
      assert.match(answer.error.message, /nested deeper than \d+ levels/);
    }
    await project.expectHover();
    assert.match(session.stderr(), /ERROR vorlane::lsp: message nested deeper than \d+ levels dropped/);
    assert.equal((session.stderr().match(/message nested deeper than \d+ levels refused/g) ?? []).length, 3);
    await project.stop();
  } finally {
    project.dispose();
  }
});

test('a 100 MB frame is skipped by its length and the next request is answered', async () => {
  const project = await startProject();
  const { session } = project;
  try {
    // The body is made of frames of hover requests: none of them may be read.
    const inner = frame(request('inner', 'textDocument/hover',
      { textDocument: { uri: project.fixture.uri(CATALOG) }, position: { line: 5, character: 0 } }));
    const size = 100 * 1024 * 1024;
    const body = Buffer.alloc(size);
    for (let at = 0; at < size; at += inner.length) inner.copy(body, at);
    session.write(Buffer.from(`Content-Length: ${size}\r\n\r\n`, 'ascii'));
    session.write(body);
    await project.expectHover();
    const skipped = session.stderr().match(/framing error: frame of \d+ bytes skipped[^\n]*/g) ?? [];
    assert.equal(skipped.length, 1, session.stderr());
    assert.ok(skipped[0].includes(String(size)), skipped[0]);
    assert.equal(project.found((m) => m.id === 'inner'), undefined);
    await project.stop();
  } finally {
    project.dispose();
  }
});

test('a client that stops reading for 20,000 edits: memory stays flat, the latest publishes arrive', async (t) => {
  const project = await startProject();
  const { session, fixture } = project;
  try {
    // Each document: a call whose msgid grows by a character per edit, and
    // lines of other unknown calls that make every publish a few kilobytes.
    const padding = Array.from({ length: 80 }, (_, i) => `_("padding message number ${i}")\n`).join('');
    const docs = ['a.py', 'b.py', 'c.py', 'd.py'].map((name) => ({ uri: fixture.uri(name), msgid: 'x', version: 1 }));
    for (const doc of docs) {
      session.send(notification('textDocument/didOpen',
        { textDocument: { uri: doc.uri, languageId: 'python', version: 1, text: `_("x")\n${padding}` } }));
    }
    const latest = (doc) => project.published(doc.uri).at(-1);
    const shows = (doc, msgid) => latest(doc)?.diagnostics.some((d) => d.message === unknownId(msgid));
    await eventually(() => docs.every((doc) => shows(doc, 'x')), 'the first publishes');

    const pid = session.child.pid;
    session.child.stdout.pause();
    const before = vmRssKb(pid);
    let peak = before;
    const sampler = setInterval(() => { peak = Math.max(peak, vmRssKb(pid)); }, 5);
    const edits = 20000;
    for (let step = 0; step < edits; step += docs.length) {
      const batch = [];
      for (const doc of docs) {
        const c = String.fromCharCode(97 + ((step / docs.length) % 26));
        const at = { line: 0, character: 3 + doc.msgid.length };
        doc.msgid += c;
        doc.version += 1;
        batch.push(notification('textDocument/didChange', {
          textDocument: { uri: doc.uri, version: doc.version },
          contentChanges: [{ range: { start: at, end: at }, text: c }],
        }));
      }
      session.send(...batch);
    }
    await new Promise((resolve) => session.child.stdin.write('', resolve));
    // The server has read and linted everything once its CPU time stands still.
    for (let ticks = -1, end = Date.now() + 40000; ; await sleep(500)) {
      const now = cpuTicks(pid);
      if (now === ticks) break;
      assert.ok(Date.now() < end, 'the server did not go idle');
      ticks = now;
    }
    clearInterval(sampler);
    peak = Math.max(peak, vmRssKb(pid));
    const growthMb = (peak - before) / 1024;
    t.diagnostic(`VmRSS before ${(before / 1024).toFixed(1)} MB, peak while not read ${(peak / 1024).toFixed(1)} MB`);

    const count = session.messages.length;
    session.child.stdout.resume();
    await eventually(() => docs.every((doc) => shows(doc, doc.msgid)), 'the final publishes', 20000);
    const sent = session.messages.length - count;
    t.diagnostic(`messages written after reading resumed: ${sent}`);
    // What waited for the client: one publish per document at most, beside
    // what the pipe and the client's stream had taken in (tens of messages).
    assert.ok(sent < 200, `${sent} messages waited for the client`);
    // Under the sanitizers freed memory sits in quarantine, so resident memory
    // says nothing about the queue there.
    if (process.env.VORLANE_SANITIZED !== '1') assert.ok(growthMb < 20, `VmRSS grew by ${growthMb.toFixed(1)} MB`);
    await project.expectHover();
    // Nothing older follows the final list of a document.
    for (const doc of docs) assert.ok(shows(doc, doc.msgid));
    await project.stop();
  } finally {
    project.dispose();
  }
});

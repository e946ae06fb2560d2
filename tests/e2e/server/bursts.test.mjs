// Bursts of edits sent back to back, as an editor sends them on every
// keystroke or for a paste: the server keeps a bounded number of threads,
// applies every change, and ends with a publish of each document's final text.
// Opening a catalog keeps the project findings the last rebuild made for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { startSession } from '../support/lsp_client.mjs';
import { codes, copyFixture, eventually, publishes } from './support.mjs';

const threadCount = (pid) => Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const unknownId = (msgid) => `msgid '${msgid}' is in no catalog or template`;
const lastMessage = (session, uri) => publishes(session, uri).at(-1)?.diagnostics[0]?.message;

test('thousands of back-to-back changes: bounded threads, every change applied, final text published', async (t) => {
  const fixture = copyFixture('basic');
  const session = await startSession({ rootPath: fixture.root });
  try {
    await eventually(() => publishes(session, fixture.uri('locales/de/LC_MESSAGES/messages.po')).length > 0,
      'the first rebuild');
    // Each document is one call whose msgid grows by a character per change.
    const docs = [['burst.py', 2000], ['a.py', 200], ['b.py', 200], ['c.py', 200]]
      .map(([name, changes]) => ({ uri: fixture.uri(name), changes, msgid: 'x' }));
    for (const doc of docs) {
      await session.connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri: doc.uri, languageId: 'python', version: 1, text: '_("x")\n' },
      });
    }
    await eventually(() => docs.every((doc) => lastMessage(session, doc.uri) === unknownId('x')), 'the first publishes');

    const pid = session.child.pid;
    let maxThreads = threadCount(pid);
    const sampler = setInterval(() => { maxThreads = Math.max(maxThreads, threadCount(pid)); }, 2);
    const sends = [];
    for (let step = 0; step < 2000; step++) {
      for (const doc of docs) {
        if (step >= doc.changes) continue;
        const c = String.fromCharCode(97 + (step % 26));
        const at = { line: 0, character: 3 + doc.msgid.length };
        doc.msgid += c;
        sends.push(session.connection.sendNotification('textDocument/didChange', {
          textDocument: { uri: doc.uri, version: step + 2 },
          contentChanges: [{ range: { start: at, end: at }, text: c }],
        }));
      }
    }
    await Promise.all(sends);
    const lastSent = performance.now();
    let lastPublished;
    await eventually(() => {
      if (!docs.every((doc) => lastMessage(session, doc.uri) === unknownId(doc.msgid))) return false;
      lastPublished = performance.now();
      return true;
    }, 'the final publishes', 30000);
    clearInterval(sampler);
    maxThreads = Math.max(maxThreads, threadCount(pid));

    const published = docs.map((doc) => publishes(session, doc.uri).length - 1);
    t.diagnostic(`last send to last publish: ${(lastPublished - lastSent).toFixed(0)} ms; most threads: ` +
      `${maxThreads}; publishes after the burst per document: ${published.join(', ')}`);
    // One CPU thread per core, at most 16 blocking ones, and the fixed few
    // (dispatcher, reader, writer, rebuild, watchers, a rebuild's helpers).
    assert.ok(maxThreads <= availableParallelism() + 16 + 16, `${maxThreads} threads`);
    // Changes that came while a lint ran were folded into the next one.
    assert.ok(published[0] < 2000, `${published[0]} publishes for 2,000 changes`);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('opening a catalog keeps the project findings of the last rebuild', async () => {
  const fixture = copyFixture('basic');
  writeFileSync(fixture.file('app.py'), 'from gettext import gettext as _\n\nprint(_("Hello"))\n');
  const session = await startSession({ rootPath: fixture.root });
  try {
    const po = fixture.uri('locales/de/LC_MESSAGES/messages.po');
    await eventually(() => publishes(session, po).length > 0, 'the first rebuild');
    assert.deepEqual(codes(publishes(session, po)[0].diagnostics), ['po/fuzzy', 'proj/unused-id']);
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: po, languageId: 'po', version: 1, text: readFileSync(fixture.file('locales/de/LC_MESSAGES/messages.po'), 'utf8') },
    });
    await eventually(() => publishes(session, po).length > 1, 'the publish on open');
    assert.deepEqual(publishes(session, po)[1].diagnostics, publishes(session, po)[0].diagnostics);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

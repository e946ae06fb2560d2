// Code nested deeper than the Python grammar's scanner can record, in an open
// document and in a workspace file the rebuild scans: the server goes on
// serving and answers a hover on the same file afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { startSession } from '../support/lsp_client.mjs';
import { nestedBlocks } from '../support/nested_blocks.mjs';
import { copyFixture } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';
const DEPTH = 2000;

// `promise`, or a failure as soon as the server process ends.
const whileServing = (session, promise) => Promise.race([promise, session.exited.then((end) => {
  throw new Error(`the server ended: ${JSON.stringify(end)}`);
})]);

const hoverHello = (session, uri) => session.connection.sendRequest('textDocument/hover', {
  textDocument: { uri },
  position: { line: 1, character: 4 },
});

for (const where of ['open in the editor', 'scanned in the workspace']) {
  test(`${DEPTH} nested blocks ${where} keep the server serving`, async () => {
    const fixture = copyFixture('basic');
    const text = nestedBlocks(DEPTH);
    if (where === 'scanned in the workspace') writeFileSync(fixture.file('deep.py'), text);
    const session = await startSession({ rootPath: fixture.root });
    try {
      // The first rebuild has scanned the workspace once its catalogs are published.
      await whileServing(session, session.waitForNotification('textDocument/publishDiagnostics',
        (p) => p.uri === fixture.uri(DE), 60000));
      const uri = fixture.uri('deep.py');
      await session.connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri, languageId: 'python', version: 1, text },
      });
      await whileServing(session, session.waitForNotification('textDocument/publishDiagnostics',
        (p) => p.uri === uri, 60000));
      const hover = await whileServing(session, hoverHello(session, uri));
      assert.deepEqual(hover.range, { start: { line: 1, character: 2 }, end: { line: 1, character: 9 } });
      assert.match(hover.contents.value, /^\*\*msgid\*\* `Hello`\n/);
      assert.match(hover.contents.value, /\| de \| messages \| Hallo \|/);
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      fixture.remove();
    }
  });
}

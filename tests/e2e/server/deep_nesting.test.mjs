// Code nested deeper than the Python grammar's scanner can record, in an open
// document and in a workspace file the rebuild scans: the server goes on
// serving and answers a hover on the same file afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { startSession } from '../support/lsp_client.mjs';
import { nestedBlocks } from '../support/nested_blocks.mjs';
import { copyFixture, eventually } from './support.mjs';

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

// A configuration key of 60,000 dotted components (120 KB), deeper than the
// TOML reader's recursion can take on a worker thread: the file is reported
// as one that cannot be parsed, when the server starts and when it reloads
// the configuration, and the server goes on serving.
const DEEP_KEY = `${Array(60000).fill('a').join('.')} = 1\n`;
const DEEP_FILES = [
  { name: 'vorlane.toml', text: `default_locale = "de"\n${DEEP_KEY}`, line: 2 },
  { name: 'pyproject.toml', text: `[tool.vorlane]\n[tool.other]\n${DEEP_KEY}`, line: 3 },
];
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

for (const { name, text, line } of DEEP_FILES) {
  test(`a 60,000-component key in ${name} is reported at start and at a reload`, async () => {
    const fixture = copyFixture('basic');
    writeFileSync(fixture.file(name), text);
    const session = await startSession({ rootPath: fixture.root, capabilities: dynamic });
    try {
      const shown = await whileServing(session, session.waitForNotification('window/showMessage', () => true, 60000));
      assert.deepEqual(shown, {
        type: 2,
        message: `vorlane configuration: ${fixture.file(name)}:${line}: cannot be parsed (nested more than 1000 levels `
          + 'deep); the whole file is ignored',
      });
      await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
        changes: [{ uri: fixture.uri(name), type: 2 }],
      });
      await whileServing(session, session.waitForNotification('textDocument/publishDiagnostics',
        (p) => p.uri === fixture.uri(DE), 60000));
      await whileServing(session, eventually(
        () => /configuration: the same 1 problem as at the last load/.test(session.stderr()), 'the reload', 60000));
      const uri = fixture.uri('app.py');
      await session.connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri, languageId: 'python', version: 1, text: readFileSync(fixture.file('app.py'), 'utf8') },
      });
      const published = await whileServing(session, session.waitForNotification('textDocument/publishDiagnostics',
        (p) => p.uri === uri, 60000));
      assert.ok(published.diagnostics.some((d) => d.code === 'msg/unknown-id'), JSON.stringify(published));
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      fixture.remove();
    }
  });
}

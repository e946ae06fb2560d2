// Documents opened before the first catalog index exists: a source would find
// every call unknown against the empty index, so it gets its list only from
// the first rebuild; a catalog, whose rules find nothing in no entries, gets
// an empty list at once and its findings from the rebuild.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { connect, initializeParams } from '../support/lsp_client.mjs';
import { codes, copyFixture, publishes, sleep } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';

test('a source opened before initialized is published only against the catalogs', async () => {
  const fixture = copyFixture('basic');
  const session = connect({ rootPath: fixture.root });
  try {
    await session.connection.sendRequest('initialize', initializeParams({ rootPath: fixture.root }));
    const app = fixture.uri('app.py');
    const po = fixture.uri(DE);
    const open = (uri, rel, languageId) => session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId, version: 1, text: readFileSync(fixture.file(rel), 'utf8') },
    });
    await open(app, 'app.py', 'python');
    await session.connection.sendNotification('textDocument/didChange', {
      textDocument: { uri: app, version: 2 },
      contentChanges: [{ text: readFileSync(fixture.file('app.py'), 'utf8') }],
    });
    await open(po, DE, 'po');
    const early = await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === po);
    assert.deepEqual(early.diagnostics, []);
    await sleep(300); // room for a wrong publish of the source
    assert.deepEqual(publishes(session, app), []);

    await session.connection.sendNotification('initialized', {});
    const first = await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === app);
    const unknown = first.diagnostics.filter((d) => d.code === 'msg/unknown-id');
    assert.deepEqual(unknown.map((d) => d.message), ["msgid 'Not in any catalog' is in no catalog or template"]);
    await session.waitForNotification('textDocument/publishDiagnostics',
      (p) => p.uri === po && codes(p.diagnostics).includes('po/fuzzy'));
    assert.deepEqual(publishes(session, app)[0], first, 'no publish before the one against the catalogs');
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

// A catalog open in the editor and deleted on disk is no longer a catalog of
// the project, as at a fresh start with the same document open: its findings
// are cleared and its translations leave hover and rename. Saved again, it
// is one again. With the own watcher and with a client that reports the file,
// or only its folder, as deleted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession } from '../support/lsp_client.mjs';
import { CREATED, DELETED } from '../support/file_events.mjs';
import { copyFixture, firstRebuild, sleep } from './support.mjs';

const VIEWS = 'shop/views.py';
const DE = 'shop/translations/de/LC_MESSAGES/messages.po';
const WELCOME = { line: 4, character: 15 }; // inside the literal of _("Welcome")
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

async function openDocuments(session, fixture, catalogText) {
  for (const [rel, languageId, text] of [[VIEWS, 'python', readFileSync(fixture.file(VIEWS), 'utf8')], [DE, 'po', catalogText]]) {
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: fixture.uri(rel), languageId, version: 1, text },
    });
  }
}

// The German catalog's findings as last published, the hover on "Welcome"
// and the files its rename would edit.
async function view(session, fixture) {
  const published = session.notifications.filter((n) => n.method === 'textDocument/publishDiagnostics'
    && n.params.uri === fixture.uri(DE));
  const position = { textDocument: { uri: fixture.uri(VIEWS) }, position: WELCOME };
  const hover = await session.connection.sendRequest('textDocument/hover', position);
  const edit = await session.connection.sendRequest('textDocument/rename', { ...position, newName: '"Welcome back"' })
    .catch((error) => ({ refused: error.message }));
  return {
    findings: published.at(-1)?.params.diagnostics.map((d) => d.code) ?? null,
    hover: hover?.contents?.value ?? null,
    renamed: edit.refused ?? Object.keys(edit.changes).map((uri) => path.relative(fixture.root, fileURLToPath(uri))).sort(),
  };
}

// The view of a server started on the tree as it is now, with the same
// documents open.
async function freshView(fixture, catalogText) {
  const session = await startSession({ rootPath: fixture.root });
  try {
    await firstRebuild(session);
    await openDocuments(session, fixture, catalogText);
    await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(DE));
    return await view(session, fixture);
  } finally {
    await session.stop();
    session.kill();
  }
}

async function showsAsFresh(session, fixture, catalogText, what) {
  const fresh = await freshView(fixture, catalogText);
  let last;
  for (const end = Date.now() + 10000; Date.now() < end; await sleep(200)) {
    last = await view(session, fixture);
    if (JSON.stringify(last) === JSON.stringify(fresh)) return fresh;
  }
  assert.deepEqual(last, fresh, what);
  return fresh;
}

// What is removed, and what the client reports deleted and then created
// when the editor saves the document (none for the own watcher).
const cases = [
  { name: 'the own watcher, the file removed', capabilities: {}, removed: DE, deleted: [], saved: [] },
  { name: 'the own watcher, its folder removed', capabilities: {}, removed: 'shop/translations/de', deleted: [], saved: [] },
  { name: 'a client reporting the file', capabilities: dynamic, removed: DE, deleted: [DE], saved: [DE] },
  {
    name: 'a client reporting its folder',
    capabilities: dynamic,
    removed: 'shop/translations/de',
    deleted: ['shop/translations/de'],
    saved: ['shop/translations/de', DE],
  },
];

for (const c of cases) {
  test(`an open catalog deleted on disk, then saved again: ${c.name}`, async () => {
    const fixture = copyFixture('flask');
    const text = readFileSync(fixture.file(DE), 'utf8');
    const session = await startSession({ rootPath: fixture.root, capabilities: c.capabilities });
    const report = (rels, type) => rels.length && session.connection.sendNotification('workspace/didChangeWatchedFiles', {
      changes: rels.map((rel) => ({ uri: fixture.uri(rel), type })),
    });
    try {
      await firstRebuild(session);
      await openDocuments(session, fixture, text);
      const before = await showsAsFresh(session, fixture, text, 'at the start');
      assert.deepEqual(before.findings, ['po/fuzzy']);
      assert.match(before.hover, /Willkommen/);

      rmSync(fixture.file(c.removed), { recursive: true });
      await report(c.deleted, DELETED);
      const gone = await showsAsFresh(session, fixture, text, 'deleted');
      assert.deepEqual(gone.findings, []);
      assert.doesNotMatch(gone.hover, /Willkommen/);
      assert.ok(!gone.renamed.includes(DE), 'the rename leaves the open catalog alone');

      // The editor saves the document: the file is there again.
      mkdirSync(path.dirname(fixture.file(DE)), { recursive: true });
      writeFileSync(fixture.file(DE), text);
      await session.connection.sendNotification('textDocument/didSave', { textDocument: { uri: fixture.uri(DE) } });
      await report(c.saved, CREATED);
      assert.deepEqual(await showsAsFresh(session, fixture, text, 'saved again'), before);
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      fixture.remove();
    }
  });
}

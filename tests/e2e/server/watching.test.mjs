// Catalog files changed on disk: by the own watcher (clients without
// dynamic registration) and by workspace/didChangeWatchedFiles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startSession } from '../support/lsp_client.mjs';
import { codes, copyFixture } from './support.mjs';

const FR = 'locales/fr/LC_MESSAGES/messages.po';
const DE = 'locales/de/LC_MESSAGES/messages.po';

const waitPublish = (session, uri, predicate) => session.waitForNotification('textDocument/publishDiagnostics',
  (p) => p.uri === uri && predicate(p));

test('the own watcher picks up catalogs another process writes', async () => {
  const fixture = copyFixture('basic');
  const session = await startSession({ rootPath: fixture.root });
  try {
    await waitPublish(session, fixture.uri(DE), (p) => codes(p.diagnostics).includes('po/fuzzy'));
    assert.deepEqual(session.serverRequests, [], 'no registration without dynamic registration');

    // A new locale directory with a catalog, written in one go elsewhere and moved in.
    const de = readFileSync(fixture.file(DE), 'utf8');
    mkdirSync(fixture.file('staging/fr/LC_MESSAGES'), { recursive: true });
    writeFileSync(fixture.file('staging/fr/LC_MESSAGES/messages.po'), de.replace('Language: de', 'Language: fr'));
    renameSync(fixture.file('staging/fr'), fixture.file('locales/fr'));
    const fr = await waitPublish(session, fixture.uri(FR), () => true);
    assert.deepEqual(codes(fr.diagnostics), ['po/fuzzy']);

    // An edit on disk: the fuzzy flag goes, and the findings with it.
    writeFileSync(fixture.file(DE), de.replace('#, fuzzy\n', ''));
    await waitPublish(session, fixture.uri(DE), (p) => p.diagnostics.length === 0);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('didChangeWatchedFiles lists a created catalog and rebuilds', async () => {
  const fixture = copyFixture('basic');
  const session = await startSession({
    rootPath: fixture.root,
    capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
  });
  try {
    await waitPublish(session, fixture.uri(DE), () => true);
    mkdirSync(path.dirname(fixture.file(FR)), { recursive: true });
    writeFileSync(fixture.file(FR), readFileSync(fixture.file(DE), 'utf8'));
    await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
      changes: [{ uri: fixture.uri(FR), type: 1 }],
    });
    const fr = await waitPublish(session, fixture.uri(FR), () => true);
    assert.deepEqual(codes(fr.diagnostics), ['po/fuzzy']);

    // A configuration change applies to the next rebuild: fuzzy findings are ignored now.
    writeFileSync(fixture.file('vorlane.toml'), '[diagnostics]\nignore = ["po/fuzzy"]\n');
    await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
      changes: [{ uri: fixture.uri('vorlane.toml'), type: 1 }],
    });
    // Catalogs publish as their rules finish, in no set order: each is awaited.
    await waitPublish(session, fixture.uri(FR), (p) => p.diagnostics.length === 0);
    await waitPublish(session, fixture.uri(DE), (p) => p.diagnostics.length === 0);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

// Open documents, their diagnostics, and the rebuild as an editor sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startSession } from '../support/lsp_client.mjs';
import { codes, copyFixture, eventually, publishes, sleep, withProject } from './support.mjs';

const REBUILT = /INFO vorlane::server: catalog index rebuilt entries=\d+$/gm;
const rebuilds = (session) => (session.stderr().match(REBUILT) ?? []).length;

const withSession = (options, body) => withProject('basic', options, body);

function open(session, fixture, rel, version = 1) {
  const text = readFileSync(fixture.file(rel), 'utf8');
  return session.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri: fixture.uri(rel), languageId: rel.endsWith('.py') ? 'python' : 'po', version, text },
  });
}

// The n-th publish (1-based) for a URI.
const nthPublish = (session, uri, n) => session.waitForNotification('textDocument/publishDiagnostics',
  () => publishes(session, uri).length >= n).then(() => publishes(session, uri)[n - 1]);

test('catalogs are published under their file URIs after the first rebuild', async () => {
  await withSession({}, async (session, fixture) => {
    const po = await nthPublish(session, fixture.uri('locales/de/LC_MESSAGES/messages.po'), 1);
    assert.deepEqual(codes(po.diagnostics), ['po/fuzzy']);
    assert.equal(po.diagnostics[0].range.start.line, 9);
    assert.ok(!('version' in po));
    const pot = await nthPublish(session, fixture.uri('locales/messages.pot'), 1);
    assert.deepEqual(pot.diagnostics, [], 'a catalog without findings is published empty');
    // Every record the loaders returned, headers included: 3 in the catalog, 3 in the template.
    assert.match(session.stderr(), /INFO vorlane::server: catalog index rebuilt entries=6$/m);
  });
});

for (const { name, utf8, start, end } of [
  { name: 'UTF-16', utf8: false, start: 10, end: 30 },
  { name: 'UTF-8', utf8: true, start: 12, end: 32 },
]) {
  test(`source diagnostics on open count columns in ${name} after a non-ASCII character`, async () => {
    await withSession({ utf8 }, async (session, fixture) => {
      await nthPublish(session, fixture.uri('locales/de/LC_MESSAGES/messages.po'), 1);
      await open(session, fixture, 'app.py');
      const published = await nthPublish(session, fixture.uri('app.py'), 1);
      assert.ok(!('version' in published));
      const [unknown] = published.diagnostics.filter((d) => d.code === 'msg/unknown-id');
      assert.deepEqual(unknown.range, { start: { line: 3, character: start }, end: { line: 3, character: end } });
    });
  });
}

test('a didChange with two changes is applied in order and re-published', async () => {
  await withSession({}, async (session, fixture) => {
    await nthPublish(session, fixture.uri('locales/de/LC_MESSAGES/messages.po'), 1);
    const uri = fixture.uri('app.py');
    await open(session, fixture, 'app.py');
    await nthPublish(session, uri, 1);
    await session.connection.sendNotification('textDocument/didChange', {
      textDocument: { uri, version: 2 },
      contentChanges: [
        { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, text: 'x = 1\n' },
        // Line 4 only after the first change; the column counts UTF-16 units after "größe".
        { range: { start: { line: 4, character: 11 }, end: { line: 4, character: 29 } }, text: 'Hallo Welt' },
      ],
    });
    const changed = await nthPublish(session, uri, 2);
    const unknown = changed.diagnostics.filter((d) => d.code === 'msg/unknown-id');
    assert.equal(unknown.length, 1);
    assert.match(unknown[0].message, /'Hallo Welt'/);
    assert.equal(unknown[0].range.start.line, 4);
  });
});

test('editing the open catalog rebuilds once after the quiet period and re-publishes', async () => {
  await withSession({}, async (session, fixture) => {
    const uri = fixture.uri('locales/de/LC_MESSAGES/messages.po');
    await nthPublish(session, uri, 1);
    assert.equal(rebuilds(session), 1);
    await open(session, fixture, 'locales/de/LC_MESSAGES/messages.po');
    const onOpen = await nthPublish(session, uri, 2);
    assert.deepEqual(codes(onOpen.diagnostics), ['po/fuzzy'], 'opening publishes from the index, no rebuild');
    // Three quick edits: drop the fuzzy flag, then type and delete a character.
    const edits = [
      { range: { start: { line: 8, character: 0 }, end: { line: 9, character: 0 } }, text: '' },
      { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } }, text: '#' },
      { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } }, text: '' },
    ];
    for (const [i, edit] of edits.entries()) {
      await session.connection.sendNotification('textDocument/didChange', {
        textDocument: { uri, version: 2 + i }, contentChanges: [edit],
      });
      await sleep(50);
    }
    const after = await nthPublish(session, uri, 3);
    assert.deepEqual(after.diagnostics, [], 'the rebuild read the editor text');
    await sleep(500);
    assert.equal(rebuilds(session), 2, 'one rebuild for the burst');
  });
});

test('refresh requests go out only when the client supports them', async () => {
  const refreshing = { workspace: { inlayHint: { refreshSupport: true }, codeLens: { refreshSupport: true } } };
  await withSession({ capabilities: refreshing }, async (session, fixture) => {
    await nthPublish(session, fixture.uri('locales/de/LC_MESSAGES/messages.po'), 1);
    await eventually(() => session.serverRequests.length >= 2, 'both refresh requests');
    assert.deepEqual(session.serverRequests.map((r) => r.method),
      ['workspace/inlayHint/refresh', 'workspace/codeLens/refresh']);
  });
  await withSession({}, async (session, fixture) => {
    await nthPublish(session, fixture.uri('locales/de/LC_MESSAGES/messages.po'), 1);
    await sleep(100);
    assert.deepEqual(session.serverRequests, []);
  });
});

test('didChange of a document never opened publishes an empty list; didSave publishes nothing', async () => {
  await withSession({}, async (session, fixture) => {
    const uri = fixture.uri('other.py');
    await session.connection.sendNotification('textDocument/didSave', { textDocument: { uri } });
    await session.connection.sendNotification('textDocument/didChange', {
      textDocument: { uri, version: 3 }, contentChanges: [{ text: '_("x")' }],
    });
    const published = await nthPublish(session, uri, 1);
    assert.deepEqual(published.diagnostics, []);
    await sleep(100);
    assert.equal(publishes(session, uri).length, 1);
  });
});

test('without a workspace root open documents are still checked', async () => {
  const fixture = copyFixture('basic');
  const session = await startSession({});
  try {
    await open(session, fixture, 'app.py');
    const published = await nthPublish(session, fixture.uri('app.py'), 1);
    assert.deepEqual(codes(published.diagnostics), ['msg/unknown-id', 'msg/unknown-id', 'msg/unknown-id']);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

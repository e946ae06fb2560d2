// A catalog that cannot be loaded, as an editor sees it: one Error on the
// line the loader names in place of its findings, published by the rebuild
// and shown at once when it is opened; its findings back once it loads; a
// rename refused while it cannot be loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import proto from 'vscode-languageserver-protocol/node.js';
import { codes, eventually, firstRebuild, publishes, withProject } from './support.mjs';

const PO = 'locales/de/LC_MESSAGES/messages.po';
// The catalog of the basic fixture with the string on line 7 left open.
const breakCatalog = (text) => text.replace('msgstr "Hallo"\n', 'msgstr "Hallo\n');
const loadError = (line, message) => [{
  range: { start: { line: line - 1, character: 0 }, end: { line: line - 1, character: 0 } },
  severity: 1,
  source: 'vorlane',
  message,
}];
const warnings = (session) => session.stderr().split('\n').filter((l) => / WARN vorlane::server: catalog cannot be loaded /.test(l));

const withSession = (prepare, body) => withProject('basic', { prepare, ready: firstRebuild }, body);

const send = (session, method, params) => session.connection.sendNotification(method, params);
const open = (session, fixture, rel, text = readFileSync(fixture.file(rel), 'utf8')) =>
  send(session, 'textDocument/didOpen', { textDocument: { uri: fixture.uri(rel), languageId: 'text', version: 1, text } });
const replaceText = (session, fixture, rel, version, text) =>
  send(session, 'textDocument/didChange', { textDocument: { uri: fixture.uri(rel), version }, contentChanges: [{ text }] });
// Resolves with the publish for `uri` after the `count` seen so far that satisfies `predicate`.
const nextPublish = (session, uri, count, predicate) => eventually(
  () => publishes(session, uri).slice(count).some(predicate), 'a publish').then(
  () => publishes(session, uri).slice(count).find(predicate));
const renameHello = (session, fixture) => session.connection.sendRequest('textDocument/rename', {
  textDocument: { uri: fixture.uri('app.py') }, position: { line: 2, character: 9 }, newName: '"Hi"',
});

test('a catalog broken on disk: its Error from the rebuild and at once when opened', async () => {
  await withSession((fixture) => {
    writeFileSync(fixture.file(PO), breakCatalog(readFileSync(fixture.file(PO), 'utf8')));
  }, async (session, fixture) => {
    const uri = fixture.uri(PO);
    await eventually(() => publishes(session, uri).length > 0, 'the catalog publish');
    assert.deepEqual(publishes(session, uri)[0].diagnostics, loadError(7, 'line 7: unterminated string'));
    assert.deepEqual(warnings(session).map((l) => l.replace(/^.* WARN /, '')),
      [`vorlane::server: catalog cannot be loaded path="${fixture.file(PO)}" line=7 error="unterminated string"`]);

    const before = publishes(session, uri).length;
    await open(session, fixture, PO);
    const opened = await nextPublish(session, uri, before, () => true);
    assert.deepEqual(opened.diagnostics, loadError(7, 'line 7: unterminated string'));
    // The rebuild the opening asks for finds the same fault: no second WARN line.
    await eventually(() => (session.stderr().match(/catalog index rebuilt/g) ?? []).length >= 2, 'a second rebuild');
    assert.equal(warnings(session).length, 1);
  });
});

test('an open catalog edited into a broken state and back: the Error, then its findings again', async () => {
  await withSession(() => {}, async (session, fixture) => {
    const uri = fixture.uri(PO);
    const good = readFileSync(fixture.file(PO), 'utf8');
    await open(session, fixture, PO);
    await eventually(() => publishes(session, uri).length >= 2, 'the publish on open');
    assert.deepEqual(codes(publishes(session, uri).at(-1).diagnostics), ['po/fuzzy']);

    let count = publishes(session, uri).length;
    await replaceText(session, fixture, PO, 2, breakCatalog(good));
    const broken = await nextPublish(session, uri, count, (p) => p.diagnostics.some((d) => d.severity === 1));
    assert.deepEqual(broken.diagnostics, loadError(7, 'line 7: unterminated string'));
    assert.equal(warnings(session).length, 1);

    count = publishes(session, uri).length;
    await replaceText(session, fixture, PO, 3, good);
    const repaired = await nextPublish(session, uri, count, (p) => p.diagnostics.length > 0);
    assert.deepEqual(codes(repaired.diagnostics), ['po/fuzzy']);
  });
});

test('a rename is refused while a catalog cannot be loaded, even right after the edit that broke it', async () => {
  await withSession(() => {}, async (session, fixture) => {
    await open(session, fixture, 'app.py');
    await open(session, fixture, PO);
    await eventually(() => publishes(session, fixture.uri('app.py')).length > 0, 'the source publish');
    const good = readFileSync(fixture.file(PO), 'utf8');

    // Sent with the edit, well within the rebuild's quiet period.
    await replaceText(session, fixture, PO, 2, breakCatalog(good));
    await assert.rejects(renameHello(session, fixture), (error) => {
      assert.ok(error instanceof proto.ResponseError);
      assert.equal(error.code, -32602);
      assert.equal(error.message, `Cannot rename: ${fixture.file(PO)}:7 cannot be loaded (unterminated string); `
        + 'fix it first, or the rename would leave it with the old msgid');
      return true;
    });

    // Repaired in the editor: the rename goes through, catalog included.
    await replaceText(session, fixture, PO, 3, good);
    const edit = await renameHello(session, fixture);
    assert.ok(fixture.uri(PO) in edit.changes, JSON.stringify(edit));
    assert.ok(fixture.uri('app.py') in edit.changes);
  });
});

test('a rename is refused while a closed catalog is broken on disk', async () => {
  await withSession((fixture) => {
    writeFileSync(fixture.file(PO), breakCatalog(readFileSync(fixture.file(PO), 'utf8')));
  }, async (session, fixture) => {
    await open(session, fixture, 'app.py');
    await eventually(() => publishes(session, fixture.uri('app.py')).length > 0, 'the source publish');
    await assert.rejects(renameHello(session, fixture), { code: -32602, message: /^Cannot rename: .*messages\.po:7 cannot be loaded \(unterminated string\)/ });
  });
});

// Opened as it is on disk, a broken catalog holds nothing the index knows:
// prepareRename and rename inside it give the refusal (naming that catalog,
// though another one is broken too) rather than null, which editors show as
// nothing at all.
test('prepareRename and rename inside a catalog that cannot be loaded are refused, naming it', async () => {
  const catalogs = ['shop/translations/de/LC_MESSAGES/messages.po', 'shop/translations/fr/LC_MESSAGES/messages.po'];
  const prepare = (fixture) => {
    for (const rel of catalogs) {
      writeFileSync(fixture.file(rel), readFileSync(fixture.file(rel), 'utf8').replace('msgid "Orders"', 'msgid "Orders'));
    }
  };
  await withProject('flask', { prepare, ready: firstRebuild }, async (session, fixture) => {
    for (const rel of catalogs) {
      const text = readFileSync(fixture.file(rel), 'utf8');
      await open(session, fixture, rel, text);
      const line = text.split('\n').indexOf('msgid "Orders') + 1;
      const refusal = {
        code: -32602,
        message: `Cannot rename: ${fixture.file(rel)}:${line} cannot be loaded (unterminated string); `
          + 'fix it first, or the rename would leave it with the old msgid',
      };
      // On the msgid line of a message the file holds before its fault.
      const position = { line: text.split('\n').indexOf('msgid "Welcome"'), character: 8 };
      const at = { textDocument: { uri: fixture.uri(rel) }, position };
      await assert.rejects(session.connection.sendRequest('textDocument/prepareRename', at), refusal, rel);
      await assert.rejects(session.connection.sendRequest('textDocument/rename', { ...at, newName: 'Hi' }), refusal, rel);
    }
  });
});

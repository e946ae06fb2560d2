// textDocument/codeAction as an editor sees it: the catalog fixes with their
// edits in the negotiated encoding, the bulk copy, and the pybabel commands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture, publishes } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';
const UPDATE = { title: 'Update from template', kind: 'source', command: { title: 'Update from template', command: 'vorlane.update' } };
const COMPILE = { title: 'Compile catalog', kind: 'source', command: { title: 'Compile catalog', command: 'vorlane.compile' } };

async function withCatalog(options, body) {
  const fixture = copyFixture('maintenance');
  const session = await startSession({ rootPath: fixture.root, ...options });
  try {
    const uri = fixture.uri(DE);
    const text = readFileSync(fixture.file(DE), 'utf8');
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'po', version: 1, text },
    });
    const published = await session.waitForNotification('textDocument/publishDiagnostics',
      (p) => p.uri === uri && p.diagnostics.length > 0);
    const actions = (startLine, endLine = startLine, diagnostics = []) => session.connection.sendRequest(
      'textDocument/codeAction', {
        textDocument: { uri },
        range: { start: { line: startLine, character: 0 }, end: { line: endLine, character: 0 } },
        context: { diagnostics },
      });
    await body({ session, fixture, uri, published, actions });
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
}

const quickfix = (uri, title, edits) => ({ title, kind: 'quickfix', edit: { changes: { [uri]: edits } } });
const edit = (l1, c1, l2, c2, newText) => ({ range: { start: { line: l1, character: c1 }, end: { line: l2, character: c2 } }, newText });

test('each fix of the entry under the cursor, in UTF-16', async () => {
  await withCatalog({}, async ({ uri, published, actions }) => {
    // An untranslated entry: the copy, then the two commands.
    assert.deepEqual(await actions(6), [
      quickfix(uri, 'Copy msgid to msgstr', [edit(7, 0, 7, 9, 'msgstr "Hello"')]), UPDATE, COMPILE]);
    // A fuzzy, translated entry: the flag goes with its line.
    assert.deepEqual(await actions(10), [quickfix(uri, 'Remove fuzzy', [edit(9, 0, 10, 0, '')]), UPDATE, COMPILE]);
    // The placeholder fix, with the diagnostic the server published; the end
    // column counts UTF-16 units of "msgstr \"%(nom)s übrig\"" (22, 23 bytes).
    const mismatch = published.diagnostics.filter((d) => d.code === 'po/format-mismatch');
    assert.equal(mismatch.length, 1);
    assert.deepEqual(await actions(15, 15, mismatch), [
      quickfix(uri, 'Mark as fuzzy', [edit(13, 0, 13, 16, '#, fuzzy, python-format')]),
      quickfix(uri, 'Fix placeholder mismatch: copy msgid to msgstr', [edit(15, 0, 15, 22, 'msgstr "%(name)s left"')]),
      UPDATE, COMPILE]);
    // A numeric code never asks for the placeholder fix.
    assert.equal((await actions(15, 15, [{ ...mismatch[0], code: 7 }])).length, 3);
    // A plural entry short of the header's three forms.
    assert.deepEqual(await actions(18), [
      quickfix(uri, 'Mark as fuzzy', [edit(17, 0, 17, 16, '#, fuzzy, python-format')]),
      quickfix(uri, 'Add 1 missing plural form(s)', [edit(21, 25, 21, 25, '\nmsgstr[2] ""')]),
      UPDATE, COMPILE]);
    // The bulk copy over a selection of three untranslated entries, after the
    // fixes of the entry at its start.
    assert.deepEqual(await actions(6, 27), [
      quickfix(uri, 'Copy msgid to msgstr', [edit(7, 0, 7, 9, 'msgstr "Hello"')]),
      { title: 'Copy msgid to all empty msgstr (3 entries)', kind: 'source', edit: { changes: { [uri]: [
        edit(7, 0, 7, 9, 'msgstr "Hello"'), edit(24, 0, 24, 9, 'msgstr "Empty A"'), edit(27, 0, 27, 9, 'msgstr "Empty B"'),
      ] } } },
      UPDATE, COMPILE]);
    // A blank line, the header, past the end: only the commands.
    for (const line of [8, 1, 500]) assert.deepEqual(await actions(line), [UPDATE, COMPILE]);
  });
});

test('columns in UTF-8 when negotiated', async () => {
  await withCatalog({ utf8: true }, async ({ uri, actions }) => {
    const [, fix] = await actions(15, 15, [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      message: 'm', code: 'po/format-mismatch' }]);
    assert.deepEqual(fix, quickfix(uri, 'Fix placeholder mismatch: copy msgid to msgstr',
      [edit(15, 0, 15, 23, 'msgstr "%(name)s left"')]));
  });
});

test('configuration files, other files and closed catalogs', async () => {
  await withCatalog({}, async ({ session, fixture }) => {
    const at = (rel) => session.connection.sendRequest('textDocument/codeAction', {
      textDocument: { uri: fixture.uri(rel) },
      range: { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } },
      context: { diagnostics: [] },
    });
    const extract = [{ title: 'Extract messages', kind: 'source', command: { title: 'Extract messages', command: 'vorlane.extract' } }];
    assert.deepEqual(await at('babel.cfg'), extract);
    assert.deepEqual(await at('pyproject.toml'), extract);
    assert.equal(await at('vorlane.toml'), null);
    assert.equal(await at('app.py'), null);
    assert.equal(await at('locales/fr/LC_MESSAGES/messages.po'), null);
  });
});

test('without a workspace root: fixes only, and nothing in babel.cfg', async () => {
  const fixture = copyFixture('maintenance');
  const session = await startSession({});
  try {
    const uri = fixture.uri(DE);
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'po', version: 1, text: readFileSync(fixture.file(DE), 'utf8') },
    });
    const request = (u) => session.connection.sendRequest('textDocument/codeAction', {
      textDocument: { uri: u }, range: { start: { line: 6, character: 0 }, end: { line: 6, character: 0 } },
      context: { diagnostics: [] },
    });
    // Without a root no index is built, so no entry is known: nothing at all.
    assert.equal(await request(uri), null);
    assert.equal(await request(fixture.uri('babel.cfg')), null);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('an edit since the last rebuild: no action touches another message', async () => {
  await withCatalog({}, async ({ session, uri, actions }) => {
    // Two entries inserted above "Hello"; the index still has the old lines.
    await session.connection.sendNotification('textDocument/didChange', {
      textDocument: { uri, version: 2 },
      contentChanges: [{ range: { start: { line: 6, character: 0 }, end: { line: 6, character: 0 } },
        text: 'msgid "New"\nmsgstr ""\n\nmsgid "Newer"\nmsgstr ""\n\n' }],
    });
    const got = await actions(6, 40);
    // Until the rebuild (300 ms later) the records are stale and nothing is
    // offered; should it have run, each copy must land on its own block.
    const lineOf = { 'msgstr "New"': 7, 'msgstr "Newer"': 10, 'msgstr "Hello"': 13, 'msgstr "Empty A"': 30,
      'msgstr "Empty B"': 33 };
    for (const action of got) {
      for (const e of action.edit?.changes?.[uri] ?? []) {
        if (e.newText.startsWith('msgstr "')) assert.equal(e.range.start.line, lineOf[e.newText], JSON.stringify(e));
      }
    }
  });
});

// Definition, references, rename, document links and symbols as an editor
// sees them, on a small project: a template, two locales, a plural and a
// multi-line msgid, an open and a closed Python file, a Jinja2 template with
// a call and a trans block.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { BIN } from '../support/lsp_client.mjs';
import { applyEdits, firstRebuild, uriOf, withProject } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';
const FR = 'locales/fr/LC_MESSAGES/messages.po';
const POT = 'locales/messages.pot';
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

const withSession = (options, body) => withProject('navigation', { ...options, ready: firstRebuild }, body);

const request = (session, method, params) => session.connection.sendRequest(method, params);

// Opens a document and waits until the server has taken it in (its first
// diagnostics are published).
async function open(session, fixture, rel, text = readFileSync(fixture.file(rel), 'utf8'), uri = fixture.uri(rel)) {
  const published = session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === uri);
  await session.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: 'text', version: 1, text },
  });
  await published;
}

// The position (UTF-16 units, as JavaScript strings count) of the n-th
// occurrence of `needle` in `text`, plus `offset` characters.
function positionOf(text, needle, { nth = 0, offset = 0 } = {}) {
  let at = -1;
  for (let i = 0; i <= nth; i++) at = text.indexOf(needle, at + 1);
  assert.ok(at >= 0, `${needle} not found`);
  const before = text.slice(0, at + offset);
  const line = before.split('\n').length - 1;
  return { line, character: before.length - (before.lastIndexOf('\n') + 1) };
}

const at = (uri, line) => ({ uri, range: { start: { line, character: 0 }, end: { line, character: 0 } } });

function checkFindings(root) {
  const run = spawnSync(BIN, ['check', '--output-format', 'json'], { cwd: root, encoding: 'utf8' });
  assert.ok(run.status === 0 || run.status === 1, run.stderr);
  return JSON.parse(run.stdout).map((f) => `${f.filename ?? f.path ?? ''}:${f.code}`).sort();
}

test('definition lists the template, then the catalogs by locale; null off a call or in a catalog', async () => {
  await withSession({}, async (session, fixture) => {
    const text = readFileSync(fixture.file('app/open.py'), 'utf8');
    await open(session, fixture, 'app/open.py');
    const uri = fixture.uri('app/open.py');
    const definition = await request(session, 'textDocument/definition',
      { textDocument: { uri }, position: positionOf(text, '"Hello"', { offset: 1 }) });
    assert.deepEqual(definition, [at(fixture.uri(POT), 5), at(fixture.uri(DE), 7), at(fixture.uri(FR), 7)]);
    const withContext = await request(session, 'textDocument/definition',
      { textDocument: { uri }, position: positionOf(text, '"Hello"', { nth: 1 }) });
    assert.deepEqual(withContext, [at(fixture.uri(POT), 22), at(fixture.uri(DE), 24), at(fixture.uri(FR), 25)]);
    for (const params of [
      { textDocument: { uri }, position: positionOf(text, 'greeting') },
      { textDocument: { uri: fixture.uri(DE) }, position: { line: 7, character: 8 } },
      { textDocument: { uri: fixture.uri('app/closed.py') }, position: { line: 2, character: 9 } },
      { textDocument: { uri }, position: { line: 999, character: 999 } },
    ]) {
      assert.equal(await request(session, 'textDocument/definition', params), null);
    }
  });
});

test('references from a call and from a catalog line: catalogs first, then call sites, each once', async () => {
  await withSession({}, async (session, fixture) => {
    // The open document differs from the disk: its call moved one line down.
    const edited = `# edited\n${readFileSync(fixture.file('app/open.py'), 'utf8')}`;
    // A differently spelled URI of the same file: still searched once, from the editor's text.
    const openUri = fixture.uri('app/open.py').replace('/open.py', '/%6Fpen.py');
    await open(session, fixture, 'app/open.py', edited, openUri);
    const fromCall = await request(session, 'textDocument/references', {
      textDocument: { uri: openUri }, position: positionOf(edited, '"Hello"'), context: { includeDeclaration: false },
    });
    const catalogPlaces = [at(fixture.uri(POT), 5), at(fixture.uri(DE), 7), at(fixture.uri(FR), 7)];
    assert.deepEqual(fromCall.slice(0, 3), catalogPlaces);
    const callStart = positionOf(edited, '"Hello"');
    assert.deepEqual(fromCall[3], {
      uri: openUri, range: { start: callStart, end: { line: callStart.line, character: callStart.character + 7 } },
    });
    const rest = fromCall.slice(4).sort((a, b) => a.uri.localeCompare(b.uri));
    assert.deepEqual(rest, [
      { uri: fixture.uri('app/closed.py'), range: { start: { line: 2, character: 8 }, end: { line: 2, character: 15 } } },
      { uri: fixture.uri('templates/page.html'), range: { start: { line: 0, character: 9 }, end: { line: 0, character: 16 } } },
    ]);

    // From the catalog's msgid line; the catalog need not be open.
    const fromCatalog = await request(session, 'textDocument/references',
      { textDocument: { uri: fixture.uri(DE) }, position: { line: 7, character: 0 }, context: { includeDeclaration: true } });
    assert.deepEqual(fromCatalog, fromCall);
    // A continuation line of a multi-line msgid is no msgid line.
    assert.equal(await request(session, 'textDocument/references',
      { textDocument: { uri: fixture.uri(DE) }, position: { line: 18, character: 0 }, context: { includeDeclaration: true } }), null);
    // The msgid line of the multi-line msgid names its message.
    const welcome = await request(session, 'textDocument/references',
      { textDocument: { uri: fixture.uri(FR) }, position: { line: 17, character: 0 }, context: { includeDeclaration: true } });
    assert.deepEqual(welcome.map((l) => l.uri), [POT, DE, FR, 'templates/page.html'].map((r) => fixture.uri(r)));
  });
});

test('an open document is searched and edited from its editor text only, even without any call', async () => {
  await withSession({}, async (session, fixture) => {
    const text = readFileSync(fixture.file('app/open.py'), 'utf8');
    await open(session, fixture, 'app/open.py');
    // Its calls removed in the editor, not on disk: the disk's call is no call site.
    await open(session, fixture, 'app/closed.py', 'print("nothing to translate")\n');
    const params = { textDocument: { uri: fixture.uri('app/open.py') }, position: positionOf(text, '"Hello"') };
    const places = await request(session, 'textDocument/references', { ...params, context: { includeDeclaration: true } });
    assert.ok(!places.some((p) => p.uri === fixture.uri('app/closed.py')));
    const edit = await request(session, 'textDocument/rename', { ...params, newName: 'Hi' });
    assert.ok(!(fixture.uri('app/closed.py') in edit.changes));
    assert.ok(fixture.uri('templates/page.html') in edit.changes, 'closed files are still searched');
  });
});

test('prepareRename answers the literal in the negotiated encoding, or the text between catalog quotes', async () => {
  for (const utf8 of [false, true]) {
    await withSession({ utf8 }, async (session, fixture) => {
      const text = readFileSync(fixture.file('app/open.py'), 'utf8');
      await open(session, fixture, 'app/open.py');
      await open(session, fixture, DE);
      const uri = fixture.uri('app/open.py');
      const start = positionOf(text, '"Hello"');
      // "Café" holds one character of two UTF-8 bytes before the call.
      const column = utf8 ? start.character + 1 : start.character;
      const range = { start: { line: 2, character: column }, end: { line: 2, character: column + 7 } };
      assert.deepEqual(await request(session, 'textDocument/prepareRename',
        { textDocument: { uri }, position: { line: 2, character: column } }), range);
      assert.equal(await request(session, 'textDocument/prepareRename',
        { textDocument: { uri }, position: { line: 2, character: column + 7 } }), null, 'the end is outside');
      const catalog = { uri: fixture.uri(DE) };
      assert.deepEqual(await request(session, 'textDocument/prepareRename', { textDocument: catalog, position: { line: 7, character: 0 } }),
        { start: { line: 7, character: 7 }, end: { line: 7, character: 12 } });
      for (const line of [8, 17, 18, 500]) {
        assert.equal(await request(session, 'textDocument/prepareRename', { textDocument: catalog, position: { line, character: 0 } }), null);
      }
    });
  }
});

test('a rename applied to every file keeps every other byte and the project consistent', async () => {
  await withSession({}, async (session, fixture) => {
    const files = [POT, DE, FR, 'app/open.py', 'app/closed.py', 'templates/page.html'];
    const before = Object.fromEntries(files.map((f) => [f, readFileSync(fixture.file(f), 'utf8')]));
    const findingsBefore = checkFindings(fixture.root);
    await open(session, fixture, 'app/open.py');
    await open(session, fixture, 'templates/page.html');
    const text = before['app/open.py'];
    // The rename box shows the literal with its quotes: typed quotes are the literal's.
    const answer = await request(session, 'textDocument/rename', {
      textDocument: { uri: fixture.uri('app/open.py') }, position: positionOf(text, '"Hello"'), newName: '"Hi \'there\'"',
    });
    assert.deepEqual(Object.keys(answer.changes).sort(), files.map((f) => fixture.uri(f)).sort());
    for (const f of files) writeFileSync(fixture.file(f), applyEdits(before[f], answer.changes[fixture.uri(f)]));
    const catalogLine = 'msgid "Hello"\nmsgstr "';
    const expected = {
      [POT]: before[POT].replace(catalogLine, 'msgid "Hi \'there\'"\nmsgstr "'),
      [DE]: before[DE].replace(catalogLine, 'msgid "Hi \'there\'"\nmsgstr "'),
      [FR]: before[FR].replace(catalogLine, 'msgid "Hi \'there\'"\nmsgstr "'),
      'app/open.py': before['app/open.py'].replace('_("Hello")', '_("Hi \'there\'")'),
      'app/closed.py': before['app/closed.py'].replace("_('Hello')", "_('Hi \\'there\\'')"),
      'templates/page.html': before['templates/page.html'].replace('_("Hello")', '_("Hi \'there\'")'),
    };
    for (const f of files) assert.equal(readFileSync(fixture.file(f), 'utf8'), expected[f], f);
    assert.deepEqual(checkFindings(fixture.root), findingsBefore);
    const parsed = spawnSync('python3', ['-c', 'import ast, sys\nfor f in sys.argv[1:]: ast.parse(open(f).read())',
      fixture.file('app/open.py'), fixture.file('app/closed.py')], { encoding: 'utf8' });
    assert.equal(parsed.status, 0, parsed.stderr);

    // A trans block from its body; the multi-line msgid becomes one line.
    const page = before['templates/page.html'];
    const trans = await request(session, 'textDocument/rename', {
      textDocument: { uri: fixture.uri('templates/page.html') }, position: positionOf(page, 'Welcome'),
      newName: 'Hello again, %(name)s',
    });
    assert.deepEqual(trans.changes[fixture.uri('templates/page.html')], [{
      range: { start: positionOf(page, 'Welcome'), end: positionOf(page, '{% endtrans') },
      newText: 'Hello again, {{ name }}',
    }]);
    const deText = readFileSync(fixture.file(DE), 'utf8');
    assert.equal(applyEdits(deText, trans.changes[fixture.uri(DE)]),
      deText.replace('msgid ""\n"Welcome back, "\n"%(name)s"\n', 'msgid "Hello again, %(name)s"\n'));
  });
});

test('two templates of one domain: hover, references and rename from inside either, and both renamed', async () => {
  // An example application's template beside the project's own, both of the
  // default domain; its path is the lesser ("examples" < "locales").
  const EXAMPLE = 'examples/demo/translations/messages.pot';
  const exampleText = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n' +
    'msgid "Demo only"\nmsgstr ""\n\n#: app.py:1\nmsgid "Hello"\nmsgstr ""\n';
  const prepare = (fixture) => {
    mkdirSync(path.dirname(fixture.file(EXAMPLE)), { recursive: true });
    writeFileSync(fixture.file(EXAMPLE), exampleText);
  };
  await withProject('navigation', { prepare, ready: firstRebuild }, async (session, fixture) => {
    const text = readFileSync(fixture.file('app/open.py'), 'utf8');
    await open(session, fixture, 'app/open.py');
    const fromCall = await request(session, 'textDocument/references', {
      textDocument: { uri: fixture.uri('app/open.py') }, position: positionOf(text, '"Hello"'), context: { includeDeclaration: true },
    });
    assert.deepEqual(fromCall.slice(0, 4),
      [at(fixture.uri(EXAMPLE), 8), at(fixture.uri(POT), 5), at(fixture.uri(DE), 7), at(fixture.uri(FR), 7)]);
    // Definition names both templates, the one whose path is least first, then the catalogs.
    assert.deepEqual(await request(session, 'textDocument/definition',
      { textDocument: { uri: fixture.uri('app/open.py') }, position: positionOf(text, '"Hello"') }),
      [at(fixture.uri(EXAMPLE), 8), at(fixture.uri(POT), 5), at(fixture.uri(DE), 7), at(fixture.uri(FR), 7)]);

    for (const [rel, line] of [[EXAMPLE, 8], [POT, 5]]) {
      const textDocument = { uri: fixture.uri(rel) };
      const hover = await request(session, 'textDocument/hover', { textDocument, position: { line, character: 3 } });
      assert.match(hover?.contents.value ?? '', /^\*\*msgid\*\* `Hello`\n[^]*\| de \| messages \| Hallo \|/, rel);
      assert.deepEqual(await request(session, 'textDocument/references',
        { textDocument, position: { line, character: 0 }, context: { includeDeclaration: true } }), fromCall, rel);
    }

    // Renamed from inside the example's template: every file that holds the
    // message is edited, both templates among them.
    const files = [EXAMPLE, POT, DE, FR, 'app/open.py', 'app/closed.py', 'templates/page.html'];
    const before = Object.fromEntries(files.map((f) => [f, readFileSync(fixture.file(f), 'utf8')]));
    await open(session, fixture, EXAMPLE);
    const answer = await request(session, 'textDocument/rename',
      { textDocument: { uri: fixture.uri(EXAMPLE) }, position: { line: 8, character: 8 }, newName: 'Hi' });
    assert.deepEqual(Object.keys(answer.changes).sort(), files.map((f) => fixture.uri(f)).sort());
    for (const f of [EXAMPLE, POT]) {
      assert.equal(applyEdits(before[f], answer.changes[fixture.uri(f)]),
        before[f].replace('msgid "Hello"\nmsgstr', 'msgid "Hi"\nmsgstr'), f);
    }
    // A name only the example's template holds is taken, also from the other template.
    await open(session, fixture, POT);
    await assert.rejects(request(session, 'textDocument/rename',
      { textDocument: { uri: fixture.uri(POT) }, position: { line: 5, character: 8 }, newName: 'Demo only' }),
    { code: -32602, message: "Cannot rename: a message 'Demo only' already exists — renaming would merge two messages" });
  });
});

test('refusals: merge, call-site collision, empty name, unwritable trans body, stale catalog', async () => {
  await withSession({ capabilities: dynamic }, async (session, fixture) => {
    const text = `${readFileSync(fixture.file('app/open.py'), 'utf8')}other = _("Only in code")\n`;
    await open(session, fixture, 'app/open.py', text);
    const rename = (newName, position = positionOf(text, '"Hello"')) => request(session, 'textDocument/rename',
      { textDocument: { uri: fixture.uri('app/open.py') }, position, newName });
    const refusal = (message) => ({ code: -32602, message });
    await assert.rejects(rename('One file'),
      refusal("Cannot rename: a message 'One file' already exists — renaming would merge two messages"));
    await assert.rejects(rename('"Only in code"'),
      refusal('Cannot rename: a call site already uses \'"Only in code"\' as a msgid — renaming would create a collision'));
    await assert.rejects(rename('""'), refusal('Cannot rename: the new msgid is empty'));
    const page = readFileSync(fixture.file('templates/page.html'), 'utf8');
    await open(session, fixture, 'templates/page.html');
    await assert.rejects(request(session, 'textDocument/rename', {
      textDocument: { uri: fixture.uri('templates/page.html') }, position: positionOf(page, 'Welcome'), newName: 'Hi {% x %}',
    }), refusal(
      `Cannot rename: 'Hi {% x %}' cannot be written into the trans block in ${fixture.file('templates/page.html')}` +
      ' (a trans block\'s text cannot hold "{{", "{%" or "{#")'));
    // Under another context the same id collides with nothing.
    const menu = await request(session, 'textDocument/rename', {
      textDocument: { uri: fixture.uri('app/open.py') }, position: positionOf(text, '"Hello"', { nth: 1 }), newName: 'One file',
    });
    assert.deepEqual(Object.keys(menu.changes).sort(), [fixture.uri('app/open.py'), fixture.uri(DE), fixture.uri(FR), fixture.uri(POT)].sort());
    // The catalog on disk changed and the server was not told: nothing is edited on moved lines.
    writeFileSync(fixture.file(DE), `# a new first line\n${readFileSync(fixture.file(DE), 'utf8')}`);
    await assert.rejects(rename('Hi'),
      refusal(`Cannot rename: ${fixture.file(DE)} changed since it was indexed — try again`));
    // Nothing under the cursor, or a document that is not open: null.
    assert.equal(await rename('x', { line: 0, character: 0 }), null);
    assert.equal(await request(session, 'textDocument/rename',
      { textDocument: { uri: fixture.uri('app/closed.py') }, position: { line: 2, character: 9 }, newName: 'x' }), null);
  });
});

test('document links resolve next to the catalog, then under the root', async () => {
  for (const utf8 of [false, true]) {
    await withSession({ utf8 }, async (session, fixture) => {
      writeFileSync(fixture.file('locales/de/LC_MESSAGES/near.py'), '');
      writeFileSync(fixture.file('app/caf\u00e9.py'), '');
      const absolute = fixture.file('app/closed.py');
      const text = [
        'msgid ""', 'msgstr ""', '',
        `#: near.py:1 app/open.py:3 missing.py:2 ${absolute}:7`,
        '#, fuzzy',
        '#: app/caf\u00e9.py:1 app/open.py app/open.py:0 app/open.py:: ../../../app/open.py:99999999999',
        'msgid "x"', 'msgstr ""', '',
      ].join('\n');
      const uri = fixture.uri('locales/de/LC_MESSAGES/links.po');
      await open(session, fixture, 'locales/de/LC_MESSAGES/links.po', text, uri);
      const links = await request(session, 'textDocument/documentLink', { textDocument: { uri } });
      const range = (line, start, length) => ({ start: { line, character: start }, end: { line, character: start + length } });
      const absStart = '#: near.py:1 app/open.py:3 missing.py:2 '.length;
      const cafeLength = utf8 ? 'app/café.py:1'.length + 1 : 'app/café.py:1'.length;
      assert.deepEqual(links, [
        { range: range(3, 3, 9), target: uriOf(fixture.file('locales/de/LC_MESSAGES/near.py')) },
        { range: range(3, 13, 13), target: fixture.uri('app/open.py') },
        { range: range(3, absStart, absolute.length + 2), target: fixture.uri('app/closed.py') },
        { range: range(5, 3, cafeLength), target: fixture.uri('app/caf\u00e9.py') },
      ]);
      // Not a catalog, or not open: null.
      assert.equal(await request(session, 'textDocument/documentLink', { textDocument: { uri: fixture.uri('app/open.py') } }), null);
      assert.equal(await request(session, 'textDocument/documentLink', { textDocument: { uri: fixture.uri(DE) } }), null);
    });
  }
});

test('document symbols of a closed catalog and workspace symbols of every key', async () => {
  await withSession({}, async (session, fixture) => {
    const symbols = await request(session, 'textDocument/documentSymbol', { textDocument: { uri: fixture.uri(FR) } });
    const byName = Object.fromEntries(symbols.map((s) => [s.name, s]));
    assert.deepEqual(Object.keys(byName).sort(), ['Hello', 'One file', 'Welcome back, %(name)s', 'menu|Hello']);
    assert.deepEqual(byName.Hello, {
      name: 'Hello', detail: 'Bonjour à toutes et à tous, bienvenue dans notre application\u2026', kind: 15,
      range: at('', 7).range, selectionRange: at('', 7).range,
    });
    assert.equal(byName['One file'].detail, 'Un fichier');
    assert.equal(byName['menu|Hello'].detail, 'fuzzy');
    assert.equal(await request(session, 'textDocument/documentSymbol', { textDocument: { uri: fixture.uri('app/open.py') } }), null);
    assert.equal(await request(session, 'textDocument/documentSymbol',
      { textDocument: { uri: fixture.uri('locales/xx/LC_MESSAGES/none.po') } }), null);

    const found = await request(session, 'workspace/symbol', { query: 'HEL' });
    found.sort((a, b) => a.name.localeCompare(b.name));
    assert.deepEqual(found, [
      { name: 'Hello', kind: 15, location: at(fixture.uri(POT), 5) },
      { name: 'menu|Hello', kind: 15, location: at(fixture.uri(POT), 22) },
    ]);
    assert.equal((await request(session, 'workspace/symbol', { query: '' })).length, 4);
    assert.deepEqual((await request(session, 'workspace/symbol', { query: 'MENU' })).map((s) => s.name), ['menu|Hello']);
    assert.equal(await request(session, 'workspace/symbol', { query: 'nothing like it' }), null);
  });
});

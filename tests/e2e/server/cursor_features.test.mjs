// Hover, completion, inlay hints and code lenses through a real client, on a
// project with a template, two locales, a fuzzy entry, a plural and a context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { frame, initializeParams, startSession } from '../support/lsp_client.mjs';
import { notification, rawSession, request } from '../support/raw_client.mjs';
import { copyFixture } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';
const FR = 'locales/fr/LC_MESSAGES/messages.po';
const TABLE = '| Locale | Domain | Translation |\n|--------|--------|-------------|\n';
const DOC_TABLE = '| Locale | Translation |\n|--------|-------------|\n';

// A session on a fresh copy of the fixture, with app.py open and the index
// built (the rebuild's publish of the de catalog). `prepare(fixture)` may
// change the copy before the server starts.
async function withProject(options, body, prepare = () => {}) {
  const fixture = copyFixture('cursor');
  prepare(fixture);
  const session = await startSession({ rootPath: fixture.root, ...options });
  try {
    await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(DE));
    await open(session, fixture.uri('app.py'), readFileSync(fixture.file('app.py'), 'utf8'));
    await body(session, fixture);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
}

async function open(session, uri, text, languageId = 'python') {
  await session.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId, version: 1, text },
  });
  await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === uri);
}

const at = (line, character) => ({ line, character });
const hover = (session, uri, position) =>
  session.connection.sendRequest('textDocument/hover', { textDocument: { uri }, position });
const complete = (session, uri, position) =>
  session.connection.sendRequest('textDocument/completion', { textDocument: { uri }, position });

test('hover on a source call and on a catalog line gives the exact Markdown', async () => {
  await withProject({}, async (session, fixture) => {
    const app = fixture.uri('app.py');
    const plural = await hover(session, app, at(4, 20));
    assert.deepEqual(plural, {
      contents: {
        kind: 'markdown',
        value: '**msgid** `One file`\n\n**plural** `%(n)s files`\n\n' + TABLE +
          '| de | messages | %(n)s Dateien |\n| fr | messages | Un fichier |\n',
      },
      range: { start: at(4, 17), end: at(4, 27) },
    });
    const fuzzy = await hover(session, app, at(5, 10));
    assert.equal(fuzzy.contents.value,
      '**msgid** `Save`\n\n' + TABLE + '| de | messages | \u26a0 Speichern |\n| fr | messages | \u26a0 \u2014 |\n');
    const context = await hover(session, app, at(3, 25));
    assert.equal(context.contents.value,
      '**msgid** `Open`\n\n**context** `menu`\n\n' + TABLE + '| de | messages | \u00d6ffnen |\n| fr | messages | Ouvrir |\n');
    const missing = await hover(session, app, at(8, 14));
    assert.equal(missing.contents.value, '**msgid** `Not in any catalog`\n\nNo translations found.');
    // The range of a call after non-ASCII text is in UTF-16 units.
    const line6 = readFileSync(fixture.file('app.py'), 'utf8').split('\n')[6];
    const quote = line6.indexOf('"Close');
    const close = await hover(session, app, at(6, quote + 3));
    assert.deepEqual(close.range, { start: at(6, quote), end: at(6, quote + '"Close and save"'.length) });
    assert.equal(await hover(session, app, at(6, quote + '"Close and save"'.length)), null, 'end is exclusive');
    assert.equal(await hover(session, app, at(0, 3)), null, 'no call there');
    assert.equal(await hover(session, app, at(99, 0)), null, 'past the last line');
    assert.equal(await hover(session, app, at(2, 4000)), null, 'past the end of a line');

    // A catalog answers without being open, with no range.
    const catalog = await hover(session, fixture.uri(DE), at(6, 0));
    assert.deepEqual(catalog, {
      contents: { kind: 'markdown', value: '**msgid** `Hello`\n\n' + TABLE + '| de | messages | Hallo |\n| fr | messages | Bonjour |\n' },
    });
    const template = await hover(session, fixture.uri('locales/messages.pot'), at(6, 0));
    assert.equal(template.contents.value, catalog.contents.value, 'the template is never a row');
    for (const line of [0, 1, 2, 4]) {
      assert.equal(await hover(session, fixture.uri(DE), at(line, 0)), null, `header line ${line}`);
    }
    assert.equal(await hover(session, fixture.uri(DE), at(7, 0)), null, 'the msgstr line');
    assert.equal(await hover(session, fixture.uri(DE), at(4294967295, 0)), null, 'past the end');
    assert.equal(await hover(session, fixture.uri('not-open.py'), at(0, 0)), null, 'not open');
  });
});

test('100 hover requests sent at once are all answered with a result', async () => {
  await withProject({}, async (session, fixture) => {
    const app = fixture.uri('app.py');
    const answers = await Promise.all(Array.from({ length: 100 }, () => hover(session, app, at(2, 16))));
    assert.equal(answers.length, 100);
    for (const answer of answers) assert.match(answer.contents.value, /^\*\*msgid\*\* `Hello`/);
  });
});

const TYPING = [
  'a = _("sa")',
  'b = _("")',
  'c = pgettext("menu", "")',
  'd = _("one" "two")',
  "e = _(r'''Lo''')",
  'f = _(f"x")',
  'g = _("It")',
  'h = _("Clo',
  '")',
].join('\n');

test('completion inside the msgid literal', async () => {
  const bulk = (fixture) => {
    let po = readFileSync(fixture.file(DE), 'utf8').split('\n\n')[0] + '\n\n';
    for (let i = 0; i < 150; i++) po += `msgid "Item ${String(i).padStart(3, '0')}"\nmsgstr "Ding ${i}"\n\n`;
    writeFileSync(fixture.file('locales/de/LC_MESSAGES/bulk.po'), po);
  };
  await withProject({}, async (session, fixture) => {
    const uri = fixture.uri('typing.py');
    await open(session, uri, TYPING);
    const labels = (items) => items.map((i) => i.label);

    const sa = await complete(session, uri, at(0, 9));
    assert.deepEqual(labels(sa), ['Save', 'Close and save', 'Unsaved']);
    assert.deepEqual(sa.map((i) => i.sortText), ['0000', '0001', '0002']);
    assert.deepEqual(sa[0], {
      label: 'Save', kind: 1, detail: '[de] Speichern', filterText: 'Save', sortText: '0000',
      documentation: { kind: 'markdown', value: DOC_TABLE + '| de | Speichern |\n| fr | _(untranslated)_ |\n' },
      textEdit: { range: { start: at(0, 7), end: at(0, 9) }, newText: 'Save' },
    });
    assert.equal(sa[2].detail, '[de] (untranslated)');
    assert.equal(sa[2].documentation, undefined, 'one row only: no table');

    // Nothing typed: the first 100 by msgid, no tables, a zero-width range.
    const empty = await complete(session, uri, at(1, 7));
    assert.equal(empty.length, 100);
    assert.deepEqual(labels(empty).slice(0, 3), ['Close and save', 'Hello', 'Item 000']);
    assert.equal(empty[99].sortText, '0099');
    assert.ok(empty.every((i) => i.documentation === undefined));
    assert.deepEqual(empty[0].textEdit.range, { start: at(1, 7), end: at(1, 7) });
    // Two typed characters: every match.
    assert.equal((await complete(session, uri, at(6, 9))).length, 150);

    const menu = await complete(session, uri, at(2, 22));
    assert.equal(menu[0].label, 'Open', 'the call\'s context first');
    assert.deepEqual(labels(await complete(session, uri, at(4, 12))), ['Long', 'Close and save', 'Hello']);
    assert.deepEqual((await complete(session, uri, at(4, 12)))[0].textEdit.range, { start: at(4, 10), end: at(4, 12) });
    assert.deepEqual(labels(await complete(session, uri, at(3, 9))), ['One file', 'Long'], 'first part of a concatenation');
    assert.deepEqual(await complete(session, uri, at(3, 14)), [], 'across a closing quote');
    assert.deepEqual(await complete(session, uri, at(8, 0)), [], 'on a later line of the literal');
    assert.deepEqual(await complete(session, uri, at(5, 9)), [], 'an f-string');
    assert.deepEqual(await complete(session, uri, at(0, 6)), [], 'on the opening quote');
    assert.deepEqual(await complete(session, uri, at(0, 2)), [], 'outside any literal');
    assert.deepEqual(await complete(session, uri, at(50, 50)), [], 'past the end of the text');

    // UTF-16 columns after an emoji and an accented letter.
    const line6 = readFileSync(fixture.file('app.py'), 'utf8').split('\n')[6];
    const content = line6.indexOf('"Close') + 1;
    const close = await complete(session, fixture.uri('app.py'), at(6, content + 2));
    assert.deepEqual(close[0].textEdit, { range: { start: at(6, content), end: at(6, content + 2) }, newText: 'Close and save' });
    assert.equal(close[0].documentation.value,
      DOC_TABLE + '| de | Schlie\u00dfen und speichern |\n| fr | Fermer et enregistrer |\n');

    await open(session, fixture.uri(DE), readFileSync(fixture.file(DE), 'utf8'), 'po');
    assert.deepEqual(await complete(session, fixture.uri(DE), at(6, 8)), [], 'an open catalog holds no call');
    assert.equal(await complete(session, fixture.uri('closed.py'), at(0, 0)), null, 'not open');
  }, bulk);
});

const inlayHints = (session, uri, range) =>
  session.connection.sendRequest('textDocument/inlayHint', { textDocument: { uri }, range });

test('inlay hints in the least locale, or in the configured one', async () => {
  const line = (fixture, n) => readFileSync(fixture.file('app.py'), 'utf8').split('\n')[n];
  const longHint = ` = ${[...'Ein sehr langer Text mit Umlauten äöü, der mehr als vierzig Zeichen hat'].slice(0, 40).join('')}\u2026`;
  await withProject({}, async (session, fixture) => {
    const uri = fixture.uri('app.py');
    const hints = await inlayHints(session, uri, { start: at(0, 0), end: at(20, 0) });
    const end = (n) => at(n, line(fixture, n).length);
    assert.deepEqual(hints, [
      { position: end(2), label: ' = Hallo', kind: 2 },
      { position: end(3), label: ' = \u00d6ffnen', kind: 2 },
      { position: end(4), label: ' = ', kind: 2 },
      { position: end(5), label: ' = Speichern (fuzzy)', kind: 2 },
      { position: end(6), label: ' = Schlie\u00dfen und speichern', kind: 2 },
      { position: end(7), label: ' = (untranslated)', kind: 2 },
      { position: end(9), label: longHint, kind: 2 },
    ]);
    // Calls touching the range at either end count.
    const touching = await inlayHints(session, uri, { start: end(3), end: at(4, 8) });
    assert.deepEqual(touching.map((h) => h.position.line), [3, 4]);
    assert.equal(await inlayHints(session, uri, { start: at(0, 0), end: at(1, 0) }), null);
    assert.equal(await inlayHints(session, fixture.uri(DE), { start: at(0, 0), end: at(9, 0) }), null, 'a catalog');
  });
  await withProject({}, async (session, fixture) => {
    const hints = await inlayHints(session, fixture.uri('app.py'), { start: at(0, 0), end: at(20, 0) });
    assert.deepEqual(hints.map((h) => h.label), [
      ' = Bonjour', ' = Ouvrir', ' = Un fichier', ' = (untranslated) (fuzzy)', ' = Fermer et enregistrer',
    ]);
  }, (fixture) => writeFileSync(fixture.file('vorlane.toml'), 'inlay_hint_locale = "fr"\n'));
});

const lenses = (session, uri) => session.connection.sendRequest('textDocument/codeLens', { textDocument: { uri } });
const resolve = (session, lens) => session.connection.sendRequest('codeLens/resolve', lens);

test('code lenses and their resolved titles', async () => {
  await withProject({}, async (session, fixture) => {
    const app = fixture.uri('app.py');
    const source = await lenses(session, app);
    assert.equal(source.length, 8);
    assert.deepEqual(source[0], {
      range: { start: at(2, 13), end: at(2, 20) },
      data: { key: { msgctxt: null, msgid: 'Hello' }, kind: 'Source' },
    });
    const hello = await resolve(session, source[0]);
    assert.deepEqual(hello.command,
      { title: 'used 1 time', command: 'vorlane.findReferences', arguments: [{ msgctxt: null, msgid: 'Hello' }] });
    assert.deepEqual(hello.range, source[0].range);
    assert.deepEqual(hello.data, source[0].data);
    await open(session, fixture.uri('more.py'), 'x = _("Hello")\ny = _("Hello")\nz = pgettext("menu", "Hello")\n');
    assert.equal((await resolve(session, source[0])).command.title, 'used 3 times');
    assert.equal((await resolve(session, { range: source[0].range, data: [{ msgid: 'Nowhere' }, 'Source'] })).command.title,
      'used 0 times', 'the array form');

    const de = fixture.uri(DE);
    await open(session, de, readFileSync(fixture.file(DE), 'utf8'), 'po');
    const catalog = await lenses(session, de);
    const byId = Object.fromEntries(catalog.map((l) => [l.data.key.msgid, l]));
    assert.deepEqual(byId.Save, {
      range: { start: at(19, 0), end: at(19, 0) },
      data: { key: { msgctxt: null, msgid: 'Save' }, kind: 'Catalog', locale: 'de' },
    });
    assert.equal(catalog.length, 7, 'one per key, none for the header');
    const title = async (id) => (await resolve(session, byId[id])).command.title;
    assert.equal(await title('Save'), '1 of 2 locales translated \u00b7 fuzzy');
    assert.equal(await title('Hello'), '2 of 2 locales translated');
    assert.equal(await title('Unsaved'), '0 of 2 locales translated');

    // Data that is no lens record leaves the lens as it came.
    for (const data of [{ key: { msgid: 'Hello' }, kind: 'Nope' }, [{ msgid: 'Hello' }, 'Source', null, 1], 42,
      { kind: 'Source' }, { key: { msgid: 'Hello' }, kind: { Source: 1 } }]) {
      const lens = { range: source[0].range, data };
      assert.deepEqual(await resolve(session, lens), lens, JSON.stringify(data));
    }
    const bare = { range: source[0].range };
    assert.deepEqual(await resolve(session, bare), bare);
    assert.equal(await lenses(session, fixture.uri('closed.py')), null);
  });
});

test('lens data with a member named twice stays unresolved', async () => {
  const fixture = copyFixture('cursor');
  const session = rawSession();
  try {
    const range = '{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}';
    const body = (id, data) =>
      `{"jsonrpc":"2.0","id":${id},"method":"codeLens/resolve","params":{"range":${range},"data":${data}}}`;
    session.send(request(1, 'initialize', initializeParams({ rootPath: fixture.root })), notification('initialized', {}));
    session.write(frame(body(2, '{"key":{"msgid":"A","msgctxt":null},"kind":"Source","kind":"Source"}')));
    session.write(frame(body(3, '{"key":{"msgid":"A","msgid":"B"},"kind":"Source"}')));
    session.write(frame(body(4, '{"key":{"msgid":"A"},"kind":"Source","extra":1}')));
    await session.waitForMessages(4);
    const byId = Object.fromEntries(session.messages.filter((m) => m.id).map((m) => [m.id, m]));
    assert.equal(byId[2].result.command, undefined);
    assert.deepEqual(byId[2].result.data, { key: { msgid: 'A', msgctxt: null }, kind: 'Source' });
    assert.equal(byId[3].result.command, undefined);
    assert.equal(byId[4].result.command.title, 'used 0 times', 'unknown members are ignored');
    session.closeInput();
    await session.exited;
  } finally {
    session.child.kill('SIGKILL');
    fixture.remove();
  }
});

test('a catalog that failed to load and a document of another kind answer null', async () => {
  const broken = 'locales/es/LC_MESSAGES/messages.po';
  await withProject({}, async (session, fixture) => {
    const uri = fixture.uri(broken);
    await open(session, uri, readFileSync(fixture.file(broken), 'utf8'), 'po');
    assert.equal(await hover(session, uri, at(0, 3)), null);
    assert.equal(await lenses(session, uri), null);
    const cfg = fixture.uri('babel.cfg');
    await open(session, cfg, '[python: **.py]\n', 'ini');
    assert.equal(await lenses(session, cfg), null, 'no extractor for the file');
    assert.equal(await hover(session, cfg, at(0, 1)), null);
    assert.deepEqual(await complete(session, cfg, at(0, 1)), []);
    assert.equal(await inlayHints(session, cfg, { start: at(0, 0), end: at(1, 0) }), null);
  }, (fixture) => {
    mkdirSync(path.dirname(fixture.file(broken)), { recursive: true });
    writeFileSync(fixture.file(broken), 'msgid "unterminated\nmsgstr\n');
  });
});

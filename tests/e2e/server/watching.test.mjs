// Catalog and configuration files changed on disk: seen by the own watcher
// (clients without dynamic registration) and by workspace/didChangeWatchedFiles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startSession } from '../support/lsp_client.mjs';
import { applyEdits, codes, copyFixture, eventually, firstRebuild, publishes, sleep, withProject } from './support.mjs';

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

// A Flask layout: the template in babel/ at the root, beside the catalogs in
// the package's translations (found without configuration), changed on disk
// by pybabel run in a terminal.
const TEMPLATE = 'babel/messages.pot';
const VIEWS = 'shop/views.py';
const SHOP_DE = 'shop/translations/de/LC_MESSAGES/messages.po';
const SHOP_FR = 'shop/translations/fr/LC_MESSAGES/messages.po';
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

const rebuilds = (session) => (session.stderr().match(/catalog index rebuilt/g) ?? []).length;
const openFile = (session, fixture, rel, text = readFileSync(fixture.file(rel), 'utf8')) =>
  session.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri: fixture.uri(rel), languageId: rel.endsWith('.py') ? 'python' : 'po', version: 1, text },
  });
// The call `_("Welcome")` in views.py, renamed.
const renameWelcome = (session, fixture) => session.connection.sendRequest('textDocument/rename', {
  textDocument: { uri: fixture.uri(VIEWS) }, position: { line: 4, character: 15 }, newName: '"Welcome back"',
});
// A new call in the package, extracted by pybabel: the template gains a
// message before "Welcome", whose lines move.
function extractWithNewCall(fixture) {
  writeFileSync(fixture.file('shop/__init__.py'), `${readFileSync(fixture.file('shop/__init__.py'), 'utf8')}`
    + 'from flask_babel import gettext as _\nNAME = _("Shop")\n');
  const run = spawnSync('pybabel', ['extract', '-F', 'babel/babel.cfg', '-o', TEMPLATE, '.'],
    { cwd: fixture.root, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const template = readFileSync(fixture.file(TEMPLATE), 'utf8');
  assert.ok(template.indexOf('msgid "Shop"') < template.indexOf('msgid "Welcome"'), template);
  return template;
}
// Applies the rename's edits for `rel` to its text on disk.
const renamedOnDisk = (fixture, edit, rel) => applyEdits(readFileSync(fixture.file(rel), 'utf8'), edit.changes[fixture.uri(rel)]);

const flaskSession = (options, body) => withProject('flask', { ready: firstRebuild, ...options }, body);

test('the own watcher follows a template outside the locale directories', async () => {
  await flaskSession({}, async (session, fixture) => {
    await openFile(session, fixture, VIEWS);
    const before = rebuilds(session);
    extractWithNewCall(fixture);
    // No request asks for it: the change on disk alone is seen.
    await eventually(() => rebuilds(session) > before, 'a rebuild after pybabel extract');
    // pybabel empties the template when it starts and writes it when done: a
    // rebuild may have come in between, and the one after the write follows.
    let edit = await renameWelcome(session, fixture);
    for (const end = Date.now() + 5000; !(fixture.uri(TEMPLATE) in edit.changes) && Date.now() < end;) {
      await sleep(50);
      edit = await renameWelcome(session, fixture);
    }
    const template = renamedOnDisk(fixture, edit, TEMPLATE);
    assert.match(template, /^msgid "Welcome back"$/m);
    assert.doesNotMatch(template, /"Welcome"/);
    assert.match(renamedOnDisk(fixture, edit, SHOP_DE), /^msgid "Welcome back"\nmsgstr "Willkommen"$/m);

    // Broken on disk: its Error shows, and a rename is refused naming it.
    const uri = fixture.uri(TEMPLATE);
    writeFileSync(fixture.file(TEMPLATE), template.replace('msgid "Shop"', 'msgid "Shop'));
    const line = template.split('\n').indexOf('msgid "Shop"') + 1;
    const shown = await session.waitForNotification('textDocument/publishDiagnostics',
      (p) => p.uri === uri && p.diagnostics.some((d) => d.severity === 1));
    assert.equal(shown.diagnostics.length, 1);
    assert.equal(shown.diagnostics[0].range.start.line, line - 1);
    await assert.rejects(renameWelcome(session, fixture), {
      code: -32602,
      message: new RegExp(`^Cannot rename: ${fixture.file(TEMPLATE)}:${line} cannot be loaded \\(`),
    });
  });
});

test('the own watcher applies a vorlane.toml written while the server runs, and shows its problems', async () => {
  await flaskSession({}, async (session, fixture) => {
    await waitPublish(session, fixture.uri(SHOP_DE), (p) => codes(p.diagnostics).includes('po/fuzzy'));
    writeFileSync(fixture.file('vorlane.toml'), '[diagnostics]\nignore = ["po/fuzzy"]\nselct = ["all"]\n');
    await waitPublish(session, fixture.uri(SHOP_DE), (p) => p.diagnostics.length === 0);
    const message = await session.waitForNotification('window/showMessage', (p) => /selct/.test(p.message));
    assert.equal(message.type, 2);
    assert.ok(message.message.includes(fixture.file('vorlane.toml')), message.message);
  });
});

test('a rename refused for a change no watcher reported works once tried again', async () => {
  // The client registers watched files but reports nothing.
  await flaskSession({ capabilities: dynamic }, async (session, fixture) => {
    await openFile(session, fixture, VIEWS);
    extractWithNewCall(fixture);
    const before = rebuilds(session);
    await assert.rejects(renameWelcome(session, fixture), {
      code: -32602,
      message: `Cannot rename: ${fixture.file(TEMPLATE)} changed since it was indexed \u2014 try again`,
    });
    await eventually(() => rebuilds(session) > before, 'the rebuild the refusal asked for');
    const edit = await renameWelcome(session, fixture);
    assert.match(renamedOnDisk(fixture, edit, TEMPLATE), /^msgid "Welcome back"$/m);
  });
});

// One catalog with findings, one that cannot be loaded: once gone from disk,
// each gets an empty list, whichever watcher reported it.
for (const [client, capabilities] of [['the own watcher', {}], ['didChangeWatchedFiles', dynamic]]) {
  test(`catalogs deleted on disk are cleared in the editor (${client})`, async () => {
    const prepare = (fixture) => writeFileSync(fixture.file(SHOP_FR),
      readFileSync(fixture.file(SHOP_FR), 'utf8').replace('msgstr "Commandes"', 'msgstr "Commandes'));
    await flaskSession({ prepare, capabilities }, async (session, fixture) => {
      const de = fixture.uri(SHOP_DE);
      const fr = fixture.uri(SHOP_FR);
      await waitPublish(session, de, (p) => codes(p.diagnostics).includes('po/fuzzy'));
      await waitPublish(session, fr, (p) => p.diagnostics.some((d) => d.severity === 1));
      const seen = (uri) => publishes(session, uri).length;
      const [deBefore, frBefore] = [seen(de), seen(fr)];

      rmSync(fixture.file(SHOP_DE));
      if (client === 'didChangeWatchedFiles') {
        rmSync(fixture.file(SHOP_FR));
        await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
          changes: [{ uri: de, type: 3 }, { uri: fr, type: 3 }],
        });
      } else {
        // The locale moved out of the workspace whole: the watcher names the directory alone.
        renameSync(fixture.file('shop/translations/fr'), `${fixture.root}/../${path.basename(fixture.root)}-fr`);
      }
      await eventually(() => seen(de) > deBefore && seen(fr) > frBefore, 'the empty lists');
      assert.deepEqual(publishes(session, de).slice(deBefore).map((p) => p.diagnostics), [[]]);
      assert.deepEqual(publishes(session, fr).slice(frBefore).map((p) => p.diagnostics), [[]]);
      rmSync(`${fixture.root}/../${path.basename(fixture.root)}-fr`, { recursive: true, force: true });
    });
  });
}

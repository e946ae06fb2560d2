// Watched-file events of a client that registers them (as VS Code does), for
// paths outside the workspace: an editor serving several folders reports the
// other folders' files as well, and a client may name any path. None of them
// is the workspace's: nothing is loaded, unlisted or walked for them, the
// configuration is not read again, and no rebuild runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { FIXTURES, startSession } from '../support/lsp_client.mjs';
import { CHANGED, CREATED, DELETED } from '../support/file_events.mjs';
import { eventually, firstRebuild, sleep } from './support.mjs';

const VIEWS = 'shop/views.py';
const WELCOME = { line: 4, character: 15 }; // inside the literal of _("Welcome")
const FR = 'shop/translations/fr/LC_MESSAGES/messages.po';
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

const uriOf = (p) => pathToFileURL(p).href;
const rebuilds = (session) => (session.stderr().match(/catalog index rebuilt/g) ?? []).length;

// `base/ws`, the flask fixture, is the workspace. Beside it `base/other` is
// another project: a catalog of its own that translates "Welcome", a
// template and its configuration files. `ws/linked` links to it.
function twoProjects() {
  const base = mkdtempSync(path.join(tmpdir(), 'vorlane-e2e-'));
  const ws = path.join(base, 'ws');
  cpSync(path.join(FIXTURES, 'server', 'flask'), ws, { recursive: true });
  const other = path.join(base, 'other');
  const nl = path.join(other, 'translations/nl/LC_MESSAGES');
  mkdirSync(nl, { recursive: true });
  writeFileSync(path.join(nl, 'messages.po'), readFileSync(path.join(ws, FR), 'utf8')
    .replace('Language: fr', 'Language: nl').replace('"Bienvenue"', '"Welkom elders"'));
  writeFileSync(path.join(other, 'messages.pot'), readFileSync(path.join(ws, 'babel/messages.pot'), 'utf8'));
  writeFileSync(path.join(other, 'vorlane.toml'), '[diagnostics]\nignore = ["msg/unknown-id"]\n');
  writeFileSync(path.join(other, 'pyproject.toml'), '');
  symlinkSync(other, path.join(ws, 'linked'));
  return { base, ws, other, file: (rel) => path.join(ws, rel), remove: () => rmSync(base, { recursive: true, force: true }) };
}

// What the editor is shown of "Welcome": the hover, and the files a rename
// would edit (below the base folder).
async function view(session, projects) {
  const position = { textDocument: { uri: uriOf(projects.file(VIEWS)) }, position: WELCOME };
  const hover = await session.connection.sendRequest('textDocument/hover', position);
  const edit = await session.connection.sendRequest('textDocument/rename', { ...position, newName: '"Welcome back"' });
  const renamed = Object.keys(edit.changes).map((uri) => path.relative(projects.base, fileURLToPath(uri))).sort();
  return { hover: hover?.contents?.value ?? null, renamed };
}

test('events for paths outside the workspace change nothing, and file:/// is not walked', async () => {
  const projects = twoProjects();
  const { ws, other } = projects;
  const session = await startSession({ rootPath: ws, capabilities: dynamic });
  try {
    await firstRebuild(session);
    const text = readFileSync(projects.file(VIEWS), 'utf8');
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: uriOf(projects.file(VIEWS)), languageId: 'python', version: 1, text },
    });
    const before = await view(session, projects);
    assert.match(before.hover, /Bienvenue/);
    assert.deepEqual(before.renamed, ['ws/babel/messages.pot', `ws/${FR}`, 'ws/shop/translations/de/LC_MESSAGES/messages.po', `ws/${VIEWS}`].sort());
    const rebuildsBefore = rebuilds(session);

    const otherCatalog = path.join(other, 'translations/nl/LC_MESSAGES/messages.po');
    const outside = [
      // Another folder of the editor: its folders, catalogs, configuration.
      [other, CREATED],
      [path.join(other, 'translations'), CREATED],
      [otherCatalog, CREATED],
      [otherCatalog, CHANGED],
      [path.join(other, 'messages.pot'), CREATED],
      [path.join(other, 'vorlane.toml'), CHANGED],
      [path.join(other, 'pyproject.toml'), CREATED],
      // The folder above the workspace, and what the workspace only links to.
      [projects.base, CREATED],
      [path.join(ws, 'linked'), CREATED],
      [path.join(ws, 'linked/translations'), CREATED],
      [path.join(ws, 'linked/translations/nl/LC_MESSAGES/messages.po'), CREATED],
    ].map(([p, type]) => ({ uri: uriOf(p), type }));
    // A path that leads out again, as written (a URL built from it would
    // drop the "..").
    outside.push({ uri: `${uriOf(ws)}/../other`, type: CREATED });
    // Gone from another folder: the listed catalogs stay.
    outside.push({ uri: uriOf(projects.base), type: DELETED }, { uri: 'file:///', type: DELETED });
    await session.connection.sendNotification('workspace/didChangeWatchedFiles', { changes: outside });
    // The whole file system: a walk of it would take minutes and hold up
    // every later batch.
    await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
      changes: [{ uri: 'file:///', type: CREATED }],
    });
    await sleep(1000);
    assert.equal(rebuilds(session), rebuildsBefore, 'no rebuild for events outside the workspace');

    // A catalog made in the workspace meanwhile: its batch comes after those
    // and is handled at once.
    const it = projects.file('shop/translations/it/LC_MESSAGES/messages.po');
    mkdirSync(path.dirname(it), { recursive: true });
    writeFileSync(it, readFileSync(projects.file(FR), 'utf8').replace('Language: fr', 'Language: it').replace('"Bienvenue"', '"Benvenuto"'));
    await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
      changes: [{ uri: uriOf(it), type: CREATED }],
    });
    let after;
    await eventually(() => session.stderr().match(/catalog index rebuilt/g)?.length > rebuildsBefore, 'the rebuild for the new catalog', 5000);
    for (const end = Date.now() + 5000; Date.now() < end;) {
      after = await view(session, projects);
      if (/Benvenuto/.test(after.hover)) break;
      await sleep(100);
    }
    assert.match(after.hover, /Benvenuto/);
    assert.doesNotMatch(after.hover, /Welkom elders/);
    assert.deepEqual(after.renamed, [...before.renamed, 'ws/shop/translations/it/LC_MESSAGES/messages.po'].sort());
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    projects.remove();
  }
});

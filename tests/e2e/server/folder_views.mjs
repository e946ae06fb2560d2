// What the editor is shown of a project whose folders change on disk while
// the server runs, and the same taken from a server started afresh on the
// tree as it is: the tests of whole folders compare the two.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession } from '../support/lsp_client.mjs';
import { applyEdits, firstRebuild } from './support.mjs';

// Every catalog and template below `dir`, outside `.git`.
export function catalogsOnDisk(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory() && entry.name !== '.git') return catalogsOnDisk(full);
    return entry.isFile() && /\.pot?$/.test(entry.name) ? [full] : [];
  });
}

// No catalog was ever shown as one that cannot be loaded.
export function neverUnloadable(session) {
  const shown = session.notifications.filter((n) => n.method === 'textDocument/publishDiagnostics'
    && n.params.diagnostics.some((d) => d.code === undefined));
  assert.deepEqual(shown.map((n) => n.params), []);
}

// The views of one source file `views` (relative to the root), with the
// cursor at `position`, inside the literal of a message that `newName`
// renames it to.
export function folderViews({ views, position, newName }) {
  async function open(session, fixture) {
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: fixture.uri(views), languageId: 'python', version: 1, text: readFileSync(fixture.file(views), 'utf8') },
    });
  }

  const rename = (session, fixture) => session.connection.sendRequest('textDocument/rename', {
    textDocument: { uri: fixture.uri(views) }, position, newName,
  });

  // What the editor is shown, by path below the root: each document's
  // findings as last published (documents without any left out), the hover
  // at `position`, and the texts its rename would give.
  async function view(session, fixture) {
    const relative = (uri) => path.relative(fixture.root, fileURLToPath(uri));
    const latest = new Map();
    for (const n of session.notifications) {
      if (n.method === 'textDocument/publishDiagnostics') latest.set(n.params.uri, n.params.diagnostics);
    }
    const diagnostics = {};
    for (const [uri, list] of [...latest].sort()) {
      if (list.length) diagnostics[relative(uri)] = list.map((d) => `${d.range.start.line}:${d.code ?? d.message}`).sort();
    }
    const hover = await session.connection.sendRequest('textDocument/hover', {
      textDocument: { uri: fixture.uri(views) }, position,
    });
    const edit = await rename(session, fixture).catch((error) => ({ refused: error.message }));
    const renamed = edit.refused ?? Object.fromEntries(Object.entries(edit.changes).sort().map(([uri, edits]) => {
      const file = fileURLToPath(uri);
      return [relative(uri), applyEdits(readFileSync(file, 'utf8'), edits)];
    }));
    return { diagnostics, hover: hover?.contents?.value ?? null, renamed };
  }

  // The view of a server started afresh on the tree as it is now.
  async function freshView(fixture) {
    const session = await startSession({ rootPath: fixture.root });
    try {
      await firstRebuild(session);
      await open(session, fixture);
      await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(views));
      for (const file of catalogsOnDisk(fixture.root)) {
        await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(path.relative(fixture.root, file)));
      }
      return await view(session, fixture);
    } finally {
      await session.stop();
      session.kill();
    }
  }

  // Waits until the running server shows what a fresh one does. A rename
  // refused as asked too early asks for a rebuild, which waits for 300 ms
  // without another: the view is taken again only after longer than that.
  async function showsAsFresh(session, fixture, what) {
    const fresh = await freshView(fixture);
    let last;
    for (const end = Date.now() + 20000; Date.now() < end;) {
      last = await view(session, fixture);
      if (JSON.stringify(last) === JSON.stringify(fresh)) return fresh;
      await new Promise((resolve) => setTimeout(resolve, 700));
    }
    assert.deepEqual(last, fresh, what);
    return fresh;
  }

  return { open, rename, view, freshView, showsAsFresh };
}

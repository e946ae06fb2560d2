// Clients that announce the workspace without workspace folders, by rootUri
// or by the older rootPath alone, are served from that root; a client that
// announces no root at all is told, once, that nothing can be checked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect, initializeParams } from '../support/lsp_client.mjs';
import { codes, copyFixture, eventually, publishes, sleep, uriOf } from './support.mjs';

const NO_ROOT = 'the editor announced no workspace folder or root (as a local directory), so no configuration '
  + 'or catalog is loaded and gettext calls cannot be checked';
const shownMessages = (session) => session.notifications.filter((n) => n.method === 'window/showMessage')
  .map((n) => n.params);

// A session whose InitializeParams carry no workspaceFolders member, and
// `announce` instead.
async function startWithout(announce, options = {}) {
  const session = connect(options);
  const params = { ...initializeParams(), ...announce };
  delete params.workspaceFolders;
  await session.initialize(params);
  return session;
}

for (const { name, announce } of [
  { name: 'only rootUri', announce: (root) => ({ rootUri: uriOf(root) }) },
  { name: 'only rootPath', announce: (root) => ({ rootUri: null, rootPath: root }) },
]) {
  test(`a client that sends ${name} gets its catalogs loaded`, async () => {
    const fixture = copyFixture('basic');
    const session = await startWithout(announce(fixture.root));
    try {
      const po = await session.waitForNotification('textDocument/publishDiagnostics',
        (p) => p.uri === fixture.uri('locales/de/LC_MESSAGES/messages.po'));
      assert.deepEqual(codes(po.diagnostics), ['po/fuzzy']);

      const app = fixture.uri('app.py');
      await session.connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri: app, languageId: 'python', version: 1, text: readFileSync(fixture.file('app.py'), 'utf8') },
      });
      await eventually(() => publishes(session, app).length > 0, 'the source publish');
      // "Hello" and "Goodbye" are known; only the one missing msgid is reported.
      const unknown = publishes(session, app).at(-1).diagnostics.filter((d) => d.code === 'msg/unknown-id');
      assert.deepEqual(unknown.map((d) => d.message), ["msgid 'Not in any catalog' is in no catalog or template"]);
      assert.deepEqual(shownMessages(session), []);
      assert.doesNotMatch(session.stderr(), /no workspace folder/);
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      fixture.remove();
    }
  });
}

test('a client that sends neither folders nor a root is warned once', async () => {
  const session = await startWithout({ rootUri: null });
  try {
    await eventually(() => shownMessages(session).length > 0, 'the warning');
    assert.deepEqual(shownMessages(session), [{ type: 2, message: `vorlane: ${NO_ROOT}` }]);
    assert.ok(session.stderr().includes(` WARN vorlane::server: ${NO_ROOT}\n`), session.stderr());
    // An opened file does not bring it back.
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: 'file:///nowhere/app.py', languageId: 'python', version: 1, text: '_("Hello")\n' },
    });
    await sleep(300);
    assert.equal(shownMessages(session).length, 1);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
  }
});

// A root the editor names that does not exist, or is a file, is no root: the
// server says so, naming it, instead of reporting every call unknown.
for (const { name, root } of [
  { name: 'does not exist', root: (dir) => join(dir, 'gone') },
  { name: 'is not a directory', root: (dir) => { writeFileSync(join(dir, 'file'), ''); return join(dir, 'file'); } },
]) {
  test(`a client whose root ${name} is warned once, naming it`, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'vorlane-e2e-'));
    const announced = root(dir);
    const session = await startWithout({ rootUri: uriOf(announced) });
    try {
      await eventually(() => shownMessages(session).length > 0, 'the warning');
      const message = `the workspace root the editor announced, ${announced}, ${name}, so no configuration or `
        + 'catalog is loaded and gettext calls cannot be checked';
      assert.deepEqual(shownMessages(session), [{ type: 2, message: `vorlane: ${message}` }]);
      assert.ok(session.stderr().includes(` WARN vorlane::server: ${message}\n`), session.stderr());
      assert.doesNotMatch(session.stderr(), /workspace scan complete/);
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

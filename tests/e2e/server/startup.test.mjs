// The start-up task as a client sees it: registration of watched files or
// the own watcher, the workspace scan, and nothing without a workspace root.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import proto from 'vscode-languageserver-protocol/node.js';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture, eventually, sleep } from './support.mjs';

const SCAN_LINE = /INFO vorlane::server: workspace scan complete source_files=1 catalog_files=2$/m;
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };

test('registration is sent and answered before the workspace scan starts', async () => {
  const fixture = copyFixture('basic');
  let answer;
  const answered = new Promise((resolve) => { answer = resolve; });
  const session = await startSession({
    rootPath: fixture.root,
    capabilities: dynamic,
    onServerRequest: (method) => (method === 'client/registerCapability' ? answered : null),
  });
  try {
    await eventually(() => session.serverRequests.length > 0, 'the registration');
    const [registration] = session.serverRequests;
    assert.equal(registration.method, 'client/registerCapability');
    assert.deepEqual(registration.params, {
      registrations: [{
        id: 'vorlane-catalog-watcher',
        method: 'workspace/didChangeWatchedFiles',
        registerOptions: {
          // Folders come as one event for themselves: every path of the
          // workspace, for creation and deletion only.
          watchers: [...['**/*.po', '**/*.pot', '**/pyproject.toml', '**/vorlane.toml', '**/babel.cfg']
            .map((globPattern) => ({ globPattern })), { globPattern: '**/*', kind: 5 }],
        },
      }],
    });
    await sleep(200);
    assert.doesNotMatch(session.stderr(), /workspace scan complete/, 'the scan waits for the answer');
    answer(null);
    await eventually(() => SCAN_LINE.test(session.stderr()), 'the scan line');
    assert.doesNotMatch(session.stderr(), /failed to watch/);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('a refused registration is logged and no own watcher starts', async () => {
  const fixture = copyFixture('basic');
  const session = await startSession({
    rootPath: fixture.root,
    capabilities: dynamic,
    env: { VORLANE_LOG: 'info' },
    onServerRequest: () => new proto.ResponseError(-32601, 'no watching here'),
  });
  try {
    await eventually(() => SCAN_LINE.test(session.stderr()), 'the scan line');
    assert.match(session.stderr(), /WARN vorlane::server: failed to register file watcher: no watching here$/m);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('without a workspace root nothing is registered, watched or scanned', async () => {
  const session = await startSession({ capabilities: dynamic });
  try {
    await sleep(300);
    assert.deepEqual(session.serverRequests, []);
    assert.doesNotMatch(session.stderr(), /scan|watch/);
    await session.stop();
  } finally {
    session.kill();
  }
});

// Not there yet is no fault: the way to it is watched, and a catalog made
// there later is loaded.
test('a missing configured locale directory is watched for, without a WARN line', async () => {
  const fixture = copyFixture('basic');
  const { writeFileSync, mkdirSync, readFileSync } = await import('node:fs');
  writeFileSync(fixture.file('vorlane.toml'), 'locale_dirs = ["missing/i18n", "locales"]\n');
  const session = await startSession({ rootPath: fixture.root });
  try {
    await eventually(() => /catalog index rebuilt/.test(session.stderr()), 'the first rebuild');
    assert.doesNotMatch(session.stderr(), /failed to watch/);
    assert.deepEqual(session.serverRequests, []);
    const po = 'missing/i18n/nl/LC_MESSAGES/messages.po';
    mkdirSync(fixture.file('missing/i18n/nl/LC_MESSAGES'), { recursive: true });
    writeFileSync(fixture.file(po), readFileSync(fixture.file('locales/de/LC_MESSAGES/messages.po'), 'utf8'));
    await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(po));
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

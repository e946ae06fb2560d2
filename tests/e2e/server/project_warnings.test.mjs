// What the server tells the user about the project: problems in its
// configuration files (at start-up and at each reload, shown and logged
// again only when they change) and a workspace whose gettext calls have no
// catalog at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture, eventually, uriOf } from './support.mjs';

const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };
const shown = (session) => session.notifications.filter((n) => n.method === 'window/showMessage').map((n) => n.params);
const scanned = (session) => /workspace scan complete/.test(session.stderr());

test('configuration problems are logged and shown once per change', async () => {
  const fixture = copyFixture('basic');
  const toml = fixture.file('vorlane.toml');
  writeFileSync(toml, 'locale_dir = ["locales"]\n[diagnostics]\nselct = []\n');
  const session = await startSession({ rootPath: fixture.root, capabilities: dynamic });
  const reload = () => session.connection.sendNotification('workspace/didChangeWatchedFiles', {
    changes: [{ uri: fixture.uri('vorlane.toml'), type: 2 }],
  });
  try {
    await eventually(() => shown(session).length === 1, 'the first warning');
    assert.deepEqual(shown(session)[0], {
      type: 2,
      message: `vorlane configuration: ${toml}:1: unknown key 'locale_dir' (ignored) (1 more problem, see the log)`,
    });
    assert.match(session.stderr(), new RegExp(`WARN vorlane::server: configuration: ${toml}:3: unknown key 'diagnostics\\.selct' \\(ignored\\)$`, 'm'));

    // A reload with the same problems shows nothing and logs one line, not
    // the problems again; batches are handled in order, so a second message
    // would come before the one for the changed file.
    const configurationLines = () => session.stderr().match(/vorlane::server: configuration: /g).length;
    assert.equal(configurationLines(), 2);
    for (let reloads = 1; reloads <= 3; reloads++) {
      await reload();
      await eventually(() => configurationLines() === 2 + reloads, `reload ${reloads}`);
    }
    assert.equal(session.stderr().match(/unknown key 'locale_dir'/g).length, 1);
    assert.match(session.stderr(), / WARN vorlane::server: configuration: the same 2 problems as at the last load \(not logged again\)$/m);
    writeFileSync(toml, 'locale_dirs = "locales"\n');
    await reload();
    await eventually(() => shown(session).length >= 2, 'the second warning');
    assert.deepEqual(shown(session).slice(1), [{
      type: 2,
      message: `vorlane configuration: ${toml}:1: 'locale_dirs' must be an array of strings, not a string; `
        + 'the whole file is ignored',
    }]);
    await eventually(scanned.bind(null, session), 'the scan');
    assert.equal(shown(session).length, 2, 'a project with catalogs gets no catalog warning');
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

// A project in a fresh directory: `files` maps relative paths to contents.
function project(files) {
  const root = mkdtempSync(join(tmpdir(), 'vorlane-e2e-'));
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

const VIEWS = 'from gettext import gettext as _\nprint(_("Hello"))\n';
const CATALOG = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n\n'
  + 'msgid "Hello"\nmsgstr "Hallo"\n';

test('a workspace without any catalog gets one warning after its scan', async () => {
  const p = project({ 'pyproject.toml': '[project]\nname = "app"\n', 'src/app/__init__.py': '', 'src/app/views.py': VIEWS,
    'src/app/more.py': VIEWS });
  const session = await startSession({ rootPath: p.root });
  try {
    await eventually(() => shown(session).length === 1, 'the warning');
    const message = `no catalog (.po) or template (.pot) found anywhere under ${p.root}, so until one is, every `
      + 'gettext call with a literal msgid in its 2 source files that use gettext is reported as msg/unknown-id';
    assert.deepEqual(shown(session)[0], { type: 2, message: `vorlane: ${message}` });
    assert.ok(session.stderr().includes(`WARN vorlane::server: ${message}\n`), session.stderr());
    await session.stop();
    assert.equal(shown(session).length, 1);
  } finally {
    session.kill();
    p.remove();
  }
});

// A name that cannot take effect is told like any other problem, and the
// configuration is applied as before: an unknown severity leaves the
// finding without one.
test('a configured name that cannot take effect is shown, and the rest applies', async () => {
  const fixture = copyFixture('basic');
  const toml = fixture.file('vorlane.toml');
  writeFileSync(toml, '[diagnostics.severity]\n"po/fuzzy" = "bogus"\n');
  const session = await startSession({ rootPath: fixture.root });
  try {
    await eventually(() => shown(session).length === 1, 'the warning');
    const problem = `${toml}:2: unknown severity 'bogus' for 'po/fuzzy' in 'diagnostics.severity' (the names are `
      + 'error, warning, information and hint); check reports its findings as warnings, the editor receives them '
      + 'without a severity';
    assert.deepEqual(shown(session)[0], { type: 2, message: `vorlane configuration: ${problem}` });
    assert.ok(session.stderr().includes(`WARN vorlane::server: configuration: ${problem}\n`), session.stderr());
    const po = await session.waitForNotification('textDocument/publishDiagnostics',
      (d) => d.uri === fixture.uri('locales/de/LC_MESSAGES/messages.po'));
    const fuzzy = po.diagnostics.filter((d) => d.code === 'po/fuzzy');
    assert.equal(fuzzy.length, 1);
    assert.equal(fuzzy[0].severity, undefined);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

// "all" in ignore drops nothing: told as check tells it, applied as before.
test('"all" in diagnostics.ignore is shown, and ignores nothing', async () => {
  const fixture = copyFixture('basic');
  const toml = fixture.file('vorlane.toml');
  writeFileSync(toml, '[diagnostics]\nignore = ["all"]\n');
  const session = await startSession({ rootPath: fixture.root });
  try {
    await eventually(() => shown(session).length === 1, 'the warning');
    const problem = `${toml}:2: 'all' in 'diagnostics.ignore' ignores nothing: only 'diagnostics.select' reads it as `
      + 'every code';
    assert.deepEqual(shown(session)[0], { type: 2, message: `vorlane configuration: ${problem}` });
    assert.ok(session.stderr().includes(`WARN vorlane::server: configuration: ${problem}\n`), session.stderr());
    const po = await session.waitForNotification('textDocument/publishDiagnostics',
      (d) => d.uri === fixture.uri('locales/de/LC_MESSAGES/messages.po'));
    assert.equal(po.diagnostics.filter((d) => d.code === 'po/fuzzy').length, 1);
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

test('.po files outside the catalog layout are named, and count as no catalog', async () => {
  const p = project({ 'setup.py': '', 'app.py': VIEWS, 'i18n/core/fr.po': CATALOG, 'i18n/core/de.po': CATALOG });
  const session = await startSession({ rootPath: p.root });
  try {
    await eventually(() => shown(session).length === 2, 'the warnings');
    const unread = `${p.root}/i18n/core holds 2 .po files that are not read: vorlane reads a catalog only as `
      + '<locale>/LC_MESSAGES/<domain>.po in a locale directory';
    const none = `no catalog (.po) or template (.pot) that vorlane reads found anywhere under ${p.root}, so until one `
      + 'is, every gettext call with a literal msgid in its 1 source file that uses gettext is reported as '
      + 'msg/unknown-id';
    assert.deepEqual(shown(session), [{ type: 2, message: `vorlane: ${unread}` }, { type: 2, message: `vorlane: ${none}` }]);
    assert.ok(session.stderr().includes(`WARN vorlane::server: ${unread}\n`), session.stderr());
    assert.ok(session.stderr().includes(`WARN vorlane::server: ${none}\n`), session.stderr());
    await session.stop();
  } finally {
    session.kill();
    p.remove();
  }
});

test('a src/ layout needs no locale_dirs in the editor, and a valid configuration shows nothing', async () => {
  const p = project({
    'pyproject.toml': '[project]\nname = "app"\n[tool.black]\nline-length = 88\n[tool.vorlane]\ndefault_locale = "en"\n',
    'src/app/__init__.py': '', 'src/app/views.py': VIEWS,
    'src/app/translations/de/LC_MESSAGES/messages.po': CATALOG });
  const session = await startSession({ rootPath: p.root });
  try {
    const views = uriOf(join(p.root, 'src/app/views.py'));
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri: views, languageId: 'python', version: 1, text: VIEWS },
    });
    const published = await session.waitForNotification('textDocument/publishDiagnostics', (d) => d.uri === views);
    assert.deepEqual(published.diagnostics, [], 'the call is found in the catalog below src/');
    assert.match(session.stderr(), /workspace scan complete source_files=1 catalog_files=1$/m);
    assert.deepEqual(shown(session), []);
    await session.stop();
  } finally {
    session.kill();
    p.remove();
  }
});

// A batch of Created events in one workspace/didChangeWatchedFiles
// notification, as an editor that registered watched files sends it after a
// branch switch or a copy brings thousands of catalogs at once: the server
// lists them, rebuilds, and a rename of a message held by every catalog must
// edit the last one. Times, from the notification sent: the publish of the
// last catalog's diagnostics, and the first rename that edits the last
// catalog; the server's CPU time over the same span; the time of one more
// rename alone.
//
// The project: a template, a source file with `_("Hello")` (opened in the
// editor), and `count` catalogs written before the notification, each
// `locales/x<i>/LC_MESSAGES/messages.po` holding "Hello". With `tree`, the
// notification holds an event for each new folder as well (the locale folder
// and its LC_MESSAGES), before the catalog's own, as a client that reports
// every path of a new tree sends it.
//
// Usage: node bench/created_events_latency.mjs [path/to/vorlane] [count] [files|tree]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer } from './server_client.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const count = Number(process.argv[3] ?? 4000);
const mode = process.argv[4] ?? 'files';
const CREATED = 1;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The server's user and system CPU time so far, in seconds.
function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

const catalogText = (locale) => [
  'msgid ""',
  'msgstr ""',
  '"Content-Type: text/plain; charset=UTF-8\\n"',
  `"Language: ${locale}\\n"`,
  '',
  '#: app.py:2',
  'msgid "Hello"',
  `msgstr "Hello ${locale}"`,
  '',
].join('\n');

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  const uri = (rel) => pathToFileURL(path.join(root, rel)).href;
  fs.writeFileSync(path.join(root, 'setup.py'), '');
  const source = 'from gettext import gettext as _\nGREETING = _("Hello")\n';
  fs.writeFileSync(path.join(root, 'app.py'), source);
  fs.mkdirSync(path.join(root, 'locales'));
  fs.writeFileSync(path.join(root, 'locales', 'messages.pot'),
    'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n#: app.py:2\nmsgid "Hello"\nmsgstr ""\n');

  const { child, connection, waitFor } = startServer(binary, { showStderr: Boolean(process.env.VORLANE_BENCH_LOG) });
  await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  const template = waitFor((p) => p.uri === uri('locales/messages.pot'));
  await connection.sendNotification('initialized', {});
  await template;
  const opened = waitFor((p) => p.uri === uri('app.py'));
  await connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri: uri('app.py'), languageId: 'python', version: 1, text: source },
  });
  await opened;
  await sleep(500);

  const changes = [];
  for (let i = 0; i < count; i++) {
    const locale = `x${String(i).padStart(5, '0')}`;
    const folder = path.join('locales', locale);
    const file = path.join(folder, 'LC_MESSAGES', 'messages.po');
    fs.mkdirSync(path.join(root, folder, 'LC_MESSAGES'), { recursive: true });
    fs.writeFileSync(path.join(root, file), catalogText(locale));
    if (mode === 'tree') {
      changes.push({ uri: uri(folder), type: CREATED }, { uri: uri(path.join(folder, 'LC_MESSAGES')), type: CREATED });
    }
    changes.push({ uri: uri(file), type: CREATED });
  }
  const last = changes.at(-1).uri;
  const rename = () => connection.sendRequest('textDocument/rename', {
    textDocument: { uri: uri('app.py') }, position: { line: 1, character: 15 }, newName: '"Hello there"',
  }).catch(() => null);

  const lastPublished = waitFor((p) => p.uri === last);
  const cpuBefore = cpuSeconds(child.pid);
  const start = performance.now();
  await connection.sendNotification('workspace/didChangeWatchedFiles', { changes });
  const publishedMs = (await lastPublished) - start;
  let renames = 0;
  let renamedMs;
  for (;;) {
    const edit = await rename();
    renames += 1;
    if (edit?.changes?.[last]) {
      renamedMs = performance.now() - start;
      break;
    }
    await sleep(100);
  }
  const cpu = cpuSeconds(child.pid) - cpuBefore;
  const renameStart = performance.now();
  const again = await rename();
  const renameAloneMs = performance.now() - renameStart;

  console.log(`${count} catalogs created, ${changes.length} events (${mode}) in one notification:`);
  console.log(`  last catalog published ${(publishedMs / 1000).toFixed(2)} s; rename edits it ${(renamedMs / 1000).toFixed(2)} s ` +
    `(${renames} rename${renames === 1 ? '' : 's'} asked); server CPU ${cpu.toFixed(2)} s`);
  console.log(`  one more rename alone: ${renameAloneMs.toFixed(0)} ms, ${Object.keys(again?.changes ?? {}).length} documents edited`);
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

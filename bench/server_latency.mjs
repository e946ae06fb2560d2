// Server latency on a large generated project:
//   1. from `initialized` to the first published catalog diagnostics;
//   2. from a didChange on a 2,000-line Python file to its publish.
//
// Usage: node bench/server_latency.mjs [path/to/vorlane] [catalog megabytes]
// (the binary defaults to $VORLANE_BIN, then build/vorlane).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as rpc from 'vscode-jsonrpc/node.js';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const catalogMegabytes = Number(process.argv[3] ?? 20);

const LOCALES = ['de', 'fr', 'es', 'it', 'nl', 'pt', 'pl', 'sv', 'da', 'fi'];
const DOMAINS = ['messages', 'admin', 'mail', 'errors'];
const SOURCE_FILES = 3000;
const CALLS_PER_SOURCE = 12;

function header(locale) {
  return [
    'msgid ""',
    'msgstr ""',
    '"Content-Type: text/plain; charset=UTF-8\\n"',
    `"Language: ${locale}\\n"`,
    '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"',
    '',
    '',
  ].join('\n');
}

function entryText(domain, i, locale) {
  const id = `${domain} message number ${i} with %(name)s and some more words`;
  const translated = locale ? `[${locale}] ${domain} Nachricht ${i} mit %(name)s und weiteren Worten` : '';
  const fuzzy = locale && i % 17 === 0 ? '#, fuzzy\n' : '';
  return `#: app/module_${i % SOURCE_FILES}.py:${(i % 40) + 1}\n${fuzzy}msgid "${id}"\nmsgstr "${translated}"\n\n`;
}

function generate(root) {
  const perFile = Math.ceil((catalogMegabytes * 1024 * 1024) / (LOCALES.length * DOMAINS.length));
  const entrySize = entryText('messages', 1000, 'de').length;
  const entriesPerFile = Math.ceil(perFile / entrySize);
  for (const domain of DOMAINS) {
    let pot = header('');
    for (let i = 0; i < entriesPerFile; i++) pot += entryText(domain, i, '');
    fs.mkdirSync(path.join(root, 'locales'), { recursive: true });
    fs.writeFileSync(path.join(root, 'locales', `${domain}.pot`), pot);
    for (const locale of LOCALES) {
      let po = header(locale);
      for (let i = 0; i < entriesPerFile; i++) po += entryText(domain, i, locale);
      const dir = path.join(root, 'locales', locale, 'LC_MESSAGES');
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, `${domain}.po`), po);
    }
  }
  fs.mkdirSync(path.join(root, 'app'), { recursive: true });
  for (let f = 0; f < SOURCE_FILES; f++) {
    let text = 'from gettext import gettext as _\n\n';
    for (let c = 0; c < CALLS_PER_SOURCE; c++) {
      const i = (f * CALLS_PER_SOURCE + c) % entriesPerFile;
      text += `value_${c} = _("messages message number ${i} with %(name)s and some more words")\n`;
    }
    fs.writeFileSync(path.join(root, 'app', `module_${f}.py`), text);
  }
  fs.writeFileSync(path.join(root, 'setup.py'), '');
  const lines = ['from gettext import gettext as _', ''];
  for (let i = 0; lines.length < 2000; i++) {
    lines.push(i % 4 === 0 ? `x_${i} = _("messages message number ${i} with %(name)s and some more words")` : `y_${i} = ${i} * 2  # plain code`);
  }
  fs.writeFileSync(path.join(root, 'app', 'big.py'), lines.join('\n') + '\n');
  return { entriesPerFile, totalBytes: perFile * LOCALES.length * DOMAINS.length };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  const { entriesPerFile } = generate(root);
  const child = spawn(binary, ['lsp'], { stdio: ["pipe", "pipe", "ignore"] });
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin),
  );
  const waiters = [];
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    for (const waiter of [...waiters]) {
      if (waiter.match(params)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(performance.now());
      }
    }
  });
  connection.onRequest(() => null);
  connection.listen();
  const waitFor = (match) => new Promise((resolve) => waiters.push({ match, resolve }));

  await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  const firstCatalog = waitFor((p) => p.uri.endsWith('.po'));
  const start = performance.now();
  await connection.sendNotification('initialized', {});
  const startupMs = (await firstCatalog) - start;

  const bigUri = pathToFileURL(path.join(root, 'app', 'big.py')).href;
  let text = fs.readFileSync(path.join(root, 'app', 'big.py'), 'utf8');
  const opened = waitFor((p) => p.uri === bigUri);
  await connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri: bigUri, languageId: 'python', version: 1, text },
  });
  await opened;
  const changeTimes = [];
  for (let version = 2; version < 42; version++) {
    const line = 1000 + version;
    const published = waitFor((p) => p.uri === bigUri);
    const t0 = performance.now();
    await connection.sendNotification('textDocument/didChange', {
      textDocument: { uri: bigUri, version },
      contentChanges: [{ range: { start: { line, character: 0 }, end: { line, character: 0 } }, text: '# edit\n' }],
    });
    changeTimes.push((await published) - t0);
  }
  console.log(`catalogs: ${LOCALES.length * DOMAINS.length} files, ${catalogMegabytes} MB, ${entriesPerFile} entries each; ` +
    `${SOURCE_FILES} source files`);
  console.log(`initialized -> first catalog diagnostics: ${startupMs.toFixed(0)} ms (includes the 300 ms debounce)`);
  console.log(`didChange on a 2,000-line file -> publish: median ${median(changeTimes).toFixed(1)} ms, ` +
    `max ${Math.max(...changeTimes).toFixed(1)} ms`);
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

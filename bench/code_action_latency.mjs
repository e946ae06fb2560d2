// Code-action latency on an open 1 MB catalog: a generated project with one
// German catalog (plain, python-format, plural, fuzzy and untranslated
// entries, non-ASCII text, so UTF-16 columns are converted), opened in the
// server over stdio with the protocol client the end-to-end tests use. Times
// 60 requests on entries spread over the file and 10 over a selection of the
// whole file (the bulk copy), from request to answer.
//
// Usage: node bench/code_action_latency.mjs [path/to/vorlane] [catalog megabytes]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as rpc from 'vscode-jsonrpc/node.js';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const megabytes = Number(process.argv[3] ?? 1);

function generate(root) {
  let text = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n'
    + '"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : 2);\\n"\n\n';
  let i = 0;
  while (text.length < megabytes * 1024 * 1024) {
    const kind = i % 5;
    if (kind === 0) text += `#: app/m.py:${i}\nmsgid "Message ${i} to translate"\nmsgstr ""\n\n`;
    else if (kind === 1) text += `#, fuzzy\nmsgid "Greeting ${i}"\nmsgstr "Grüße ${i} — schön"\n\n`;
    else if (kind === 2) text += `#, python-format\nmsgid "%(name)s has ${i} items"\nmsgstr "%(nom)s hat ${i} Dinge"\n\n`;
    else if (kind === 3) text += `msgid "One file ${i}"\nmsgid_plural "%(n)d files ${i}"\nmsgstr[0] "Eine Datei"\nmsgstr[1] "%(n)d Dateien"\n\n`;
    else text += `msgid "Done ${i}"\nmsgstr "Fertig ${i} ✓"\n\n`;
    i++;
  }
  const dir = path.join(root, 'locales', 'de', 'LC_MESSAGES');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'messages.po'), text);
  fs.writeFileSync(path.join(root, 'setup.py'), '');
  return { file: path.join(dir, 'messages.po'), text, entries: i };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  const { file, text, entries } = generate(root);
  const uri = pathToFileURL(file).href;
  const child = spawn(binary, ['lsp'], { stdio: ['pipe', 'pipe', 'ignore'] });
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  let indexed;
  const ready = new Promise((resolve) => { indexed = resolve; });
  connection.onNotification('textDocument/publishDiagnostics', (p) => {
    if (p.uri === uri && p.diagnostics.length > 0) indexed();
  });
  connection.onRequest(() => null);
  connection.listen();
  await connection.sendRequest('initialize', {
    processId: process.pid, rootUri: null, capabilities: {},
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  await connection.sendNotification('initialized', {});
  await connection.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'po', version: 1, text } });
  await ready;

  const lines = text.split('\n').length;
  const request = async (start, end) => {
    const t0 = performance.now();
    const result = await connection.sendRequest('textDocument/codeAction', {
      textDocument: { uri },
      range: { start: { line: start, character: 0 }, end: { line: end, character: 0 } },
      context: { diagnostics: [{ range: { start: { line: start, character: 0 }, end: { line: start, character: 0 } },
        message: 'm', code: 'po/format-mismatch' }] },
    });
    return { ms: performance.now() - t0, count: result?.length ?? 0 };
  };
  const single = [];
  for (let k = 0; k < 60; k++) single.push((await request(Math.floor((lines * k) / 60) + 7, Math.floor((lines * k) / 60) + 7)).ms);
  const bulk = [];
  let bulkCount = 0;
  for (let k = 0; k < 10; k++) {
    const r = await request(6, lines);
    bulk.push(r.ms);
    bulkCount = r.count;
  }
  console.log(`catalog: ${(text.length / 1048576).toFixed(2)} MB, ${entries} entries, ${lines} lines`);
  console.log(`code action at an entry: median ${median(single).toFixed(1)} ms, max ${Math.max(...single).toFixed(1)} ms`);
  console.log(`code action over the whole file (${bulkCount} actions, the bulk copy among them): `
    + `median ${median(bulk).toFixed(1)} ms, max ${Math.max(...bulk).toFixed(1)} ms`);
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// didChange -> publish latency on a document whose one line holds many
// gettext calls (a minified template, or generated Python), in both position
// encodings. A generated project with one German catalog of 1,000 messages
// (every other one untranslated); the document's long line calls messages
// 0 to 1,999 round and round, so three calls in four get a diagnostic
// (untranslated in de, or an id no catalog holds), and every msgid holds a
// non-ASCII character, so UTF-16 columns differ from byte columns all along
// the line. For each encoding a server is started over stdio with the
// protocol client the end-to-end tests use, asking for that encoding through
// `general.positionEncodings`; the document is opened, then edited `edits`
// times (its first line rewritten), each edit timed from the didChange sent
// to the publish of its diagnostics.
//
// Usage: node bench/long_line_latency.mjs [path/to/vorlane] [calls] [edits] [python|jinja]
// (defaults: $VORLANE_BIN or build/vorlane, 60000 calls, 5 edits, python).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer } from './server_client.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const calls = Number(process.argv[3] ?? 60000);
const edits = Number(process.argv[4] ?? 5);
const kind = process.argv[5] ?? 'python';
if (kind !== 'python' && kind !== 'jinja') throw new Error(`unknown document kind ${kind}`);

const CATALOG_MESSAGES = 1000;
const msgid = (i) => `Café message ${i % (2 * CATALOG_MESSAGES)}`;

function writeCatalog(root) {
  let po = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n'
    + '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n';
  for (let i = 0; i < CATALOG_MESSAGES; i++) {
    po += `msgid "${msgid(i)}"\nmsgstr "${i % 2 === 0 ? `Kaffee Nachricht ${i}` : ''}"\n\n`;
  }
  const dir = path.join(root, 'locales', 'de', 'LC_MESSAGES');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'messages.po'), po);
  fs.writeFileSync(path.join(root, 'setup.py'), '');
}

// The first line is the one the edits rewrite; the second holds every call.
const firstLine = (version) => (kind === 'python' ? `# version ${version}` : `{# version ${version} #}`);

function documentText() {
  const parts = [];
  for (let i = 0; i < calls; i++) {
    parts.push(kind === 'python' ? `_("${msgid(i)}")` : `<b>{{ _("${msgid(i)}") }}</b>`);
  }
  const line = kind === 'python' ? `from gettext import gettext as _; items = [${parts.join(', ')}]` : parts.join('');
  return `${firstLine(1)}\n${line}\n`;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(root, file, text, encoding) {
  const { child, connection, waitFor } = startServer(binary, { showStderr: Boolean(process.env.VORLANE_BENCH_LOG) });
  const initialized = await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: { general: { positionEncodings: [encoding] } },
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  const negotiated = initialized.capabilities.positionEncoding ?? 'utf-16';
  if (negotiated !== encoding) throw new Error(`asked for ${encoding}, the server chose ${negotiated}`);
  const indexed = waitFor((p) => p.uri.endsWith('.po'));
  await connection.sendNotification('initialized', {});
  await indexed;

  const uri = pathToFileURL(file).href;
  let diagnostics = 0;
  let lastCharacter = 0;
  const published = () => waitFor((p) => {
    if (p.uri !== uri) return false;
    diagnostics = p.diagnostics.length;
    lastCharacter = p.diagnostics.reduce((most, d) => Math.max(most, d.range.end.character), 0);
    return true;
  });
  const opened = published();
  const t0 = performance.now();
  await connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: kind === 'python' ? 'python' : 'jinja', version: 1, text },
  });
  const openMs = (await opened) - t0;
  const times = [];
  let current = firstLine(1);
  for (let version = 2; version < 2 + edits; version++) {
    const next = firstLine(version);
    const publish = published();
    const start = performance.now();
    await connection.sendNotification('textDocument/didChange', {
      textDocument: { uri, version },
      contentChanges: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: current.length } },
        text: next }],
    });
    times.push((await publish) - start);
    current = next;
  }
  connection.dispose();
  child.kill();
  return { openMs, times, diagnostics, lastCharacter };
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  writeCatalog(root);
  const file = kind === 'python' ? path.join(root, 'app', 'minified.py') : path.join(root, 'templates', 'minified.html');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const text = documentText();
  fs.writeFileSync(file, text);
  console.log(`${kind} document: ${calls} calls on one line of ${(Buffer.byteLength(text) / 1024).toFixed(0)} KiB, `
    + `${edits} edits per encoding`);
  const medians = {};
  for (const encoding of ['utf-8', 'utf-16']) {
    const { openMs, times, diagnostics, lastCharacter } = await measure(root, file, text, encoding);
    medians[encoding] = median(times);
    console.log(`${encoding}: ${diagnostics} diagnostics (last column ${lastCharacter}); didOpen -> publish `
      + `${openMs.toFixed(0)} ms; didChange -> publish median ${median(times).toFixed(0)} ms, `
      + `max ${Math.max(...times).toFixed(0)} ms`);
  }
  console.log(`utf-16 / utf-8: ${(medians['utf-16'] / medians['utf-8']).toFixed(2)}`);
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

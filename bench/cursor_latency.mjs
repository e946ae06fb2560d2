// Latency of the features at the cursor on a large project, measured from the
// client (request sent to answer parsed, so the JSON written and read counts):
// hover, completion with two typed characters (in a plain literal, and in a
// literal inside an f-string's replacement field, where the file is parsed
// again to learn the f-string's quotes), inlay hints for a whole 2,000-line
// file, code lenses of an open 1 MB catalog and their resolve.
//
// Usage: node bench/cursor_latency.mjs [path/to/vorlane] [corpus directory]
// The corpus is what gen_corpus.py writes (its locales/ directory is copied):
//   python3 bench/gen_corpus.py bench/out/cursor --mb 20 --locales 10 --domains 2
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer } from './server_client.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const corpus = process.argv[3] ?? 'bench/out/cursor';

// Deterministic choices (a small linear congruential generator).
let seed = 12345;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (items) => items[Math.floor(random() * items.length)];

// One-line msgids of the templates, without quotes or backslashes (so they can
// stand in a Python literal as they are).
function templateMsgids(localeDir) {
  const ids = [];
  for (const name of fs.readdirSync(localeDir)) {
    if (!name.endsWith('.pot')) continue;
    for (const match of fs.readFileSync(path.join(localeDir, name), 'utf8').matchAll(/^msgid "([^"\\]+)"$/gm)) {
      ids.push(match[1]);
    }
  }
  return ids;
}

function writeProject(root) {
  fs.cpSync(path.join(corpus, 'locales'), path.join(root, 'locales'), { recursive: true });
  fs.writeFileSync(path.join(root, 'setup.py'), '');
  const ids = templateMsgids(path.join(root, 'locales'));
  const words = [...new Set(ids.flatMap((id) => id.toLowerCase().split(' ')).filter((w) => w.length >= 2))];
  const lines = ['from gettext import gettext as _', ''];
  const calls = [];  // { line, character } inside a msgid literal
  const typed = [];  // { line, character } after two typed characters
  const typedInFstring = [];  // the same inside an f-string's replacement field
  for (let i = 0; lines.length < 2000; i++) {
    if (i % 4 === 0) {
      const id = pick(ids);
      calls.push({ line: lines.length, character: `x_${i} = _("`.length + 2 });
      lines.push(`x_${i} = _("${id}")`);
    } else if (i % 20 === 1) {
      typed.push({ line: lines.length, character: `t_${i} = _("`.length + 2 });
      lines.push(`t_${i} = _("${pick(words).slice(0, 2)}")`);
    } else if (i % 20 === 11) {
      typedInFstring.push({ line: lines.length, character: `f_${i} = f"{_('`.length + 2 });
      lines.push(`f_${i} = f"{_('${pick(words).slice(0, 2)}')}: {y_${i - 1}}"`);
    } else {
      lines.push(`y_${i} = ${i} * 2  # plain code`);
    }
  }
  fs.mkdirSync(path.join(root, 'app'), { recursive: true });
  fs.writeFileSync(path.join(root, 'app', 'big.py'), lines.join('\n') + '\n');
  return { keys: ids.length, calls, typed, typedInFstring };
}

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms`;
}

async function timed(times, send) {
  const t0 = performance.now();
  const result = await send();
  times.push(performance.now() - t0);
  return result;
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-cursor-bench-'));
  const project = writeProject(root);
  const { child, connection, waitFor } = startServer(binary);

  await connection.sendRequest('initialize', {
    processId: process.pid, rootUri: null, capabilities: {},
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  const indexed = waitFor((p) => p.uri.endsWith('.po'));
  await connection.sendNotification('initialized', {});
  await indexed;

  const open = async (file, languageId) => {
    const uri = pathToFileURL(path.join(root, file)).href;
    const published = waitFor((p) => p.uri === uri);
    await connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId, version: 1, text: fs.readFileSync(path.join(root, file), 'utf8') },
    });
    await published;
    return uri;
  };
  const big = await open('app/big.py', 'python');
  const catalogFile = fs.readdirSync(path.join(root, 'locales', 'de', 'LC_MESSAGES')).sort()[0];
  const catalogRel = path.join('locales', 'de', 'LC_MESSAGES', catalogFile);
  const catalog = await open(catalogRel, 'po');
  const doc = (uri) => ({ textDocument: { uri } });

  // Warm-up: the first requests pay for page faults and allocations.
  for (let i = 0; i < 5; i++) {
    await connection.sendRequest('textDocument/hover', { ...doc(big), position: project.calls[i] });
    await connection.sendRequest('textDocument/completion', { ...doc(big), position: project.typed[i] });
  }

  const hover = [];
  for (let i = 0; i < 400; i++) {
    await timed(hover, () => connection.sendRequest('textDocument/hover', { ...doc(big), position: pick(project.calls) }));
  }
  const completion = [];
  const clientParse = [];  // the client's own share: parsing the answer's JSON text
  let items = 0;
  let answerBytes = 0;
  for (let i = 0; i < 200; i++) {
    const answer = await timed(completion, () =>
      connection.sendRequest('textDocument/completion', { ...doc(big), position: project.typed[i % project.typed.length] }));
    items += answer.length;
    const text = JSON.stringify(answer);
    answerBytes += Buffer.byteLength(text);
    await timed(clientParse, async () => JSON.parse(text));
  }
  const completionInFstring = [];
  for (let i = 0; i < 200; i++) {
    await timed(completionInFstring, () => connection.sendRequest('textDocument/completion',
      { ...doc(big), position: project.typedInFstring[i % project.typedInFstring.length] }));
  }
  const inlay = [];
  for (let i = 0; i < 50; i++) {
    await timed(inlay, () => connection.sendRequest('textDocument/inlayHint',
      { ...doc(big), range: { start: { line: 0, character: 0 }, end: { line: 2000, character: 0 } } }));
  }
  const lens = [];
  let catalogLenses = [];
  for (let i = 0; i < 30; i++) catalogLenses = await timed(lens, () => connection.sendRequest('textDocument/codeLens', doc(catalog)));
  const resolveCatalog = [];
  for (let i = 0; i < 400; i++) {
    await timed(resolveCatalog, () => connection.sendRequest('codeLens/resolve', pick(catalogLenses)));
  }
  const sourceLenses = await connection.sendRequest('textDocument/codeLens', doc(big));
  const resolveSource = [];
  for (let i = 0; i < 100; i++) {
    await timed(resolveSource, () => connection.sendRequest('codeLens/resolve', pick(sourceLenses)));
  }

  const bytes = (rel) => (fs.statSync(path.join(root, rel)).size / 1e6).toFixed(2);
  console.log(`corpus ${corpus}: ${project.keys} template keys; open catalog ${catalogRel} (${bytes(catalogRel)} MB, ` +
    `${catalogLenses.length} lenses); app/big.py 2,000 lines, ${project.calls.length} calls`);
  console.log(`hover:                      ${stats(hover)}`);
  console.log(`completion, 2 typed chars:  ${stats(completion)} (${(items / completion.length).toFixed(0)} items, ` +
    `${(answerBytes / completion.length / 1e6).toFixed(2)} MB of JSON on average; the client's JSON.parse alone: ${stats(clientParse)})`);
  console.log(`completion in an f-string: ${stats(completionInFstring)}`);
  console.log(`inlay hints, whole file:    ${stats(inlay)}`);
  console.log(`code lens, 1 MB catalog:    ${stats(lens)}`);
  console.log(`resolve, catalog lens:      ${stats(resolveCatalog)}`);
  console.log(`resolve, source lens:       ${stats(resolveSource)}`);
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// Navigation latency on the server benchmark's generated project (about
// 20 MB of catalogs, 3,000 source files), through the protocol client:
//   1. references from a call in an open file (the workspace scan included);
//   2. a rename whose message sits in 30 catalogs and 50 source files;
//   3. workspace/symbol with a two-character query (one matching every key,
//      one matching a few);
//   4. documentSymbol on a 1 MB catalog.
//
// Usage: node bench/navigation_latency.mjs [path/to/vorlane] [catalog megabytes] [runs]
// (the binary defaults to $VORLANE_BIN, then build/vorlane).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer } from './server_client.mjs';
import { DOMAINS, LOCALES, generate } from './server_project.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const catalogMegabytes = Number(process.argv[3] ?? 20);
const runs = Number(process.argv[4] ?? 30);

const SHARED = 'Shared message to rename';

// The shared message in every locale catalog of three domains (30 files) and
// in 50 source files; one extra catalog of 1 MB.
function addNavigationTargets(root) {
  let catalogs = 0;
  for (const domain of DOMAINS.slice(0, 3)) {
    for (const locale of LOCALES) {
      const file = path.join(root, 'locales', locale, 'LC_MESSAGES', `${domain}.po`);
      fs.appendFileSync(file, `#: app/module_1.py:1\nmsgid "${SHARED}"\nmsgstr "[${locale}] ${SHARED}"\n`);
      catalogs++;
    }
  }
  for (let f = 0; f < 50; f++) {
    fs.appendFileSync(path.join(root, 'app', `module_${f}.py`), `shared = _("${SHARED}")\n`);
  }
  let big = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n\n';
  for (let i = 0; big.length < 1024 * 1024; i++) {
    big += `#: app/big.py:${i + 1}\nmsgid "big catalog entry ${i} with a few more words"\n` +
      `msgstr "Eintrag ${i} des großen Katalogs mit einigen weiteren Wörtern"\n\n`;
  }
  const bigPath = path.join(root, 'locales', 'de', 'LC_MESSAGES', 'big.po');
  fs.writeFileSync(bigPath, big);
  return { catalogs, bigPath, bigBytes: Buffer.byteLength(big) };
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const summary = (values) =>
  `p50 ${percentile(values, 50).toFixed(1)} ms, p99 ${percentile(values, 99).toFixed(1)} ms, ` +
  `max ${Math.max(...values).toFixed(1)} ms (${values.length} runs)`;

async function timed(times, body) {
  const t0 = performance.now();
  const result = await body();
  times.push(performance.now() - t0);
  return result;
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  generate(root, catalogMegabytes);
  const { catalogs, bigPath, bigBytes } = addNavigationTargets(root);
  const { child, connection, waitFor } = startServer(binary);

  await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  const bigCatalogUri = pathToFileURL(bigPath).href;
  const indexed = waitFor((p) => p.uri === bigCatalogUri);
  await connection.sendNotification('initialized', {});
  await indexed;

  const open = async (rel) => {
    const uri = pathToFileURL(path.join(root, rel)).href;
    const text = fs.readFileSync(path.join(root, rel), 'utf8');
    const published = waitFor((p) => p.uri === uri);
    await connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'python', version: 1, text },
    });
    await published;
    return { uri, text };
  };
  const big = await open('app/big.py');
  const module0 = await open('app/module_0.py');

  const referenceTimes = [];
  let referenceCount = 0;
  for (let i = 0; i < runs; i++) {
    const found = await timed(referenceTimes, () => connection.sendRequest('textDocument/references', {
      textDocument: { uri: big.uri }, position: { line: 2, character: 10 }, context: { includeDeclaration: true },
    }));
    referenceCount = found.length;
  }

  const sharedLine = module0.text.split('\n').findIndex((l) => l.includes(SHARED));
  const renameTimes = [];
  let renamedFiles = 0;
  for (let i = 0; i < runs; i++) {
    const edit = await timed(renameTimes, () => connection.sendRequest('textDocument/rename', {
      textDocument: { uri: module0.uri }, position: { line: sharedLine, character: 13 }, newName: 'Renamed message',
    }));
    renamedFiles = Object.keys(edit.changes).length;
  }

  const symbolTimes = { all: [], few: [] };
  const symbolCounts = {};
  for (const [name, query] of [['all', 'er'], ['few', '7 ']]) {
    for (let i = 0; i < runs; i++) {
      const found = await timed(symbolTimes[name], () => connection.sendRequest('workspace/symbol', { query }));
      symbolCounts[name] = found ? found.length : 0;
    }
  }

  const documentSymbolTimes = [];
  let documentSymbolCount = 0;
  for (let i = 0; i < runs; i++) {
    const found = await timed(documentSymbolTimes, () => connection.sendRequest('textDocument/documentSymbol', {
      textDocument: { uri: bigCatalogUri },
    }));
    documentSymbolCount = found.length;
  }

  console.log(`project: ${LOCALES.length * DOMAINS.length} catalogs of ${catalogMegabytes} MB in all, 3,000 source files`);
  console.log(`references from a call (${referenceCount} places): ${summary(referenceTimes)}`);
  console.log(`rename over ${catalogs} catalogs and 50 source files (${renamedFiles} files edited): ${summary(renameTimes)}`);
  console.log(`workspace/symbol "er" (${symbolCounts.all} symbols): ${summary(symbolTimes.all)}`);
  console.log(`workspace/symbol "7 " (${symbolCounts.few} symbols): ${summary(symbolTimes.few)}`);
  console.log(`documentSymbol on a ${(bigBytes / 1048576).toFixed(1)} MB catalog (${documentSymbolCount} symbols): ` +
    summary(documentSymbolTimes));
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// The server's resident memory across repeated catalog rebuilds on the
// generated project (bench/server_project.mjs): after the first rebuild, then
// after each of `rebuilds` more, each asked for by a didChangeWatchedFiles of
// one catalog and complete once every catalog is published again. Prints the
// curve and the last and highest values against the first.
//
// Usage: node bench/server_rebuild_memory.mjs [path/to/vorlane] [catalog megabytes] [rebuilds]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as rpc from 'vscode-jsonrpc/node.js';
import { DOMAINS, LOCALES, generate } from './server_project.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const catalogMegabytes = Number(process.argv[3] ?? 20);
const rebuilds = Number(process.argv[4] ?? 20);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function status(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)[1]);
  return { rssMb: field('VmRSS') / 1024, threads: field('Threads') };
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  generate(root, catalogMegabytes);
  const catalogUris = new Set();
  for (const domain of DOMAINS) {
    catalogUris.add(pathToFileURL(path.join(root, 'locales', `${domain}.pot`)).href);
    for (const locale of LOCALES) {
      catalogUris.add(pathToFileURL(path.join(root, 'locales', locale, 'LC_MESSAGES', `${domain}.po`)).href);
    }
  }
  const child = spawn(binary, ['lsp'], { stdio: ['pipe', 'pipe', process.env.BENCH_STDERR ? 'inherit' : 'ignore'] });
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin),
  );
  // Resolves once every catalog was published since the last call.
  let seen = new Set();
  let complete = null;
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    if (!catalogUris.has(params.uri)) return;
    seen.add(params.uri);
    if (seen.size === catalogUris.size && complete) {
      complete();
      complete = null;
    }
  });
  const allPublished = () => new Promise((resolve) => { complete = resolve; });
  connection.onRequest(() => null);
  connection.listen();

  await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'bench' }],
  });
  let done = allPublished();
  await connection.sendNotification('initialized', {});
  await done;
  await sleep(300);
  const curve = [status(child.pid)];
  const changed = [...catalogUris][1];
  for (let i = 0; i < rebuilds; i++) {
    seen = new Set();
    done = allPublished();
    await connection.sendNotification('workspace/didChangeWatchedFiles', { changes: [{ uri: changed, type: 2 }] });
    await done;
    await sleep(300);
    curve.push(status(child.pid));
  }
  const first = curve[0].rssMb;
  const last = curve.at(-1).rssMb;
  const highest = Math.max(...curve.map((s) => s.rssMb));
  console.log(`catalogs: ${catalogUris.size} files, ${catalogMegabytes} MB; RSS after each rebuild (MB), first = after startup:`);
  console.log(curve.map((s) => s.rssMb.toFixed(0)).join(' '));
  console.log(`after ${rebuilds} more rebuilds: ${last.toFixed(0)} MB = ${(last / first).toFixed(2)}x the first; ` +
    `highest ${highest.toFixed(0)} MB = ${(highest / first).toFixed(2)}x; threads at the end: ${curve.at(-1).threads}`);
  connection.dispose();
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// Server latency on a large generated project:
//   1. from `initialized` to the first published catalog diagnostics;
//   2. from a didChange on a 2,000-line Python file to its publish;
//   3. a burst of changes sent back to back: from the last send to the
//      publish of each document's final text, and the most server threads.
//
// Usage: node bench/server_latency.mjs [path/to/vorlane] [catalog megabytes] [project directory]
// (the binary defaults to $VORLANE_BIN, then build/vorlane). With a project
// directory (a checkout of a real project) nothing is generated: a 2,000-line
// file is written into it for the run and removed afterwards, and the burst
// (which edits generated files) is left out. VORLANE_BENCH_LOG=1 passes the
// server's log through.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer } from './server_client.mjs';
import { DOMAINS, LOCALES, SOURCE_FILES, generate } from './server_project.mjs';

const binary = process.argv[2] ?? process.env.VORLANE_BIN ?? 'build/vorlane';
const catalogMegabytes = Number(process.argv[3] ?? 20);
const projectDirectory = process.argv[4];

// The 2,000-line file edited in a real project.
function writeBigFile(file) {
  const lines = ['from gettext import gettext as _', ''];
  for (let i = 0; lines.length < 2000; i++) {
    lines.push(i % 4 === 0 ? `x_${i} = _("message number ${i} with %(name)s and some more words")` : `y_${i} = ${i} * 2  # plain code`);
  }
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const root = projectDirectory ? path.resolve(projectDirectory) : fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-bench-'));
  const bigFile = projectDirectory ? path.join(root, 'vorlane_bench_big.py') : path.join(root, 'app', 'big.py');
  let description;
  if (projectDirectory) {
    writeBigFile(bigFile);
    description = `project ${root}`;
  } else {
    const { entriesPerFile } = generate(root, catalogMegabytes);
    description = `catalogs: ${LOCALES.length * DOMAINS.length} files, ${catalogMegabytes} MB, ${entriesPerFile} ` +
      `entries each; ${SOURCE_FILES} source files`;
  }
  const { child, connection, waitFor } = startServer(binary, { showStderr: Boolean(process.env.VORLANE_BENCH_LOG) });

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

  const bigUri = pathToFileURL(bigFile).href;
  let text = fs.readFileSync(bigFile, 'utf8');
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
  let burstLine = null;
  if (!projectDirectory) {
    // A burst: 2,000 changes back to back on big.py and 200 on each of three
    // other files, each change rewriting line 1 to a call with a new msgid.
    const burstDocs = [['big.py', 2000], ['module_1.py', 200], ['module_2.py', 200], ['module_3.py', 200]]
      .map(([name, changes]) => ({ uri: pathToFileURL(path.join(root, 'app', name)).href, changes, line: '' }));
    for (const doc of burstDocs.slice(1)) {
      const opened = waitFor((p) => p.uri === doc.uri);
      await connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri: doc.uri, languageId: 'python', version: 1,
          text: fs.readFileSync(new URL(doc.uri), 'utf8') },
      });
      await opened;
    }
    const threads = () => Number(/^Threads:\s+(\d+)$/m.exec(fs.readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]);
    let maxThreads = threads();
    const sampler = setInterval(() => { maxThreads = Math.max(maxThreads, threads()); }, 2);
    const finals = burstDocs.map((doc) => waitFor((p) => p.uri === doc.uri &&
      p.diagnostics.some((d) => d.message.includes(`'burst ${doc.changes - 1}'`))));
    const sends = [];
    for (let step = 0; step < 2000; step++) {
      for (const doc of burstDocs) {
        if (step >= doc.changes) continue;
        const line = `b = _("burst ${step}")`;
        sends.push(connection.sendNotification('textDocument/didChange', {
          textDocument: { uri: doc.uri, version: 100 + step },
          contentChanges: [{ range: { start: { line: 1, character: 0 }, end: { line: 1, character: doc.line.length } },
            text: line }],
        }));
        doc.line = line;
      }
    }
    await Promise.all(sends);
    const lastSent = performance.now();
    const burstMs = Math.max(...(await Promise.all(finals))) - lastSent;
    clearInterval(sampler);
    burstLine = `burst of 2,000 + 3 x 200 changes sent back to back: last publish ${burstMs.toFixed(0)} ms ` +
      `after the last send; at most ${maxThreads} server threads`;
  }

  console.log(description);
  console.log(`initialized -> first catalog diagnostics: ${startupMs.toFixed(0)} ms (includes the 300 ms debounce)`);
  console.log(`didChange on a 2,000-line file -> publish: median ${median(changeTimes).toFixed(1)} ms, ` +
    `max ${Math.max(...changeTimes).toFixed(1)} ms`);
  if (burstLine) console.log(burstLine);
  connection.dispose();
  child.kill();
  if (projectDirectory) {
    fs.rmSync(bigFile, { force: true });
  } else {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

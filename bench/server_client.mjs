// Starts `vorlane lsp` as a child process and connects the protocol client
// the editors use (vscode-jsonrpc) to it, as the server benchmarks need it:
// requests from the server are answered with null, and `waitFor(match)`
// resolves with the time (performance.now()) of the first publishDiagnostics
// notification that `match` accepts from then on.
import { spawn } from 'node:child_process';
import * as rpc from 'vscode-jsonrpc/node.js';

export function startServer(binary, { showStderr = false } = {}) {
  const child = spawn(binary, ['lsp'], { stdio: ['pipe', 'pipe', showStderr ? 'inherit' : 'ignore'] });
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
  return { child, connection, waitFor };
}

// A byte-level client for tests of the transport itself: writes raw bytes
// to the server and reads back every framed message it writes.
import { spawnServer, frame } from './lsp_client.mjs';

export function rawSession(options = {}) {
  const server = spawnServer(options);
  const messages = [];
  const waiters = [];
  let buffer = Buffer.alloc(0);
  server.child.stdout.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const headerEnd = buffer.indexOf('\r\n\r\n');
      if (headerEnd < 0) break;
      const match = /Content-Length: (\d+)/i.exec(buffer.subarray(0, headerEnd).toString('ascii'));
      if (!match) throw new Error(`bad header from server: ${buffer.subarray(0, headerEnd)}`);
      const length = Number(match[1]);
      if (buffer.length < headerEnd + 4 + length) break;
      messages.push(JSON.parse(buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString('utf8')));
      buffer = buffer.subarray(headerEnd + 4 + length);
    }
    for (let i = waiters.length - 1; i >= 0; i--) {
      if (messages.length >= waiters[i].count) waiters.splice(i, 1)[0].resolve();
    }
  });
  return {
    ...server,
    messages,
    write(bytes) { server.child.stdin.write(bytes); },
    send(...msgs) { server.child.stdin.write(Buffer.concat(msgs.map((m) => frame(m)))); },
    // Resolves once `count` messages in all have arrived.
    waitForMessages(count, timeoutMs = 10000) {
      if (messages.length >= count) return Promise.resolve();
      return new Promise((resolve, reject) => {
        const w = { count, resolve };
        waiters.push(w);
        setTimeout(() => reject(new Error(`only ${messages.length} of ${count} messages arrived`)), timeoutMs).unref();
      });
    },
    closeInput() { server.child.stdin.end(); },
  };
}

export const request = (id, method, params) =>
  params === undefined ? { jsonrpc: '2.0', id, method } : { jsonrpc: '2.0', id, method, params };
export const notification = (method, params) =>
  params === undefined ? { jsonrpc: '2.0', method } : { jsonrpc: '2.0', method, params };

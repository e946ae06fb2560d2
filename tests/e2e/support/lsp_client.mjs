// A language client for end-to-end tests: starts the server binary, speaks
// the protocol through the editor libraries, records what the server sends.
//
//   const session = await startSession({ rootPath, utf8: true });
//   await session.connection.sendRequest('textDocument/hover', params);
//   const diags = await session.waitForNotification('textDocument/publishDiagnostics',
//                                                   (p) => p.uri === uri);
//   await session.stop();   // shutdown, exit, and the exit code
import { spawn } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import proto from 'vscode-languageserver-protocol/node.js';

export const BIN = process.env.VORLANE_BIN;
export const FIXTURES = process.env.VORLANE_FIXTURES;

// Resolves with { code, signal } when the process ends.
function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve({ code: child.exitCode, signal: child.signalCode });
    } else {
      child.once('exit', (code, signal) => resolve({ code, signal }));
    }
  });
}

// Starts the binary with `args` (default: none, which serves LSP on stdio).
// `env` entries are added to the inherited environment; `VORLANE_LOG` is
// removed unless given. `user` ({ uid, gid }) runs it as another user.
export function spawnServer({ args = [], env = {}, cwd, user = {} } = {}) {
  const fullEnv = { ...process.env };
  delete fullEnv.VORLANE_LOG;
  Object.assign(fullEnv, env);
  const child = spawn(BIN, args, { cwd, env: fullEnv, stdio: ['pipe', 'pipe', 'pipe'], ...user });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  child.stdin.on('error', () => {}); // the server may be gone already
  return { child, exited: exitOf(child), stderr: () => stderr };
}

// The InitializeParams of a client; `utf8` offers "utf-8" positions,
// `rootPath` becomes the first workspace folder, `capabilities` is merged in.
export function initializeParams({ rootPath, utf8 = false, capabilities = {}, extra = {} } = {}) {
  const general = utf8 ? { positionEncodings: ['utf-8', 'utf-16'] } : { positionEncodings: ['utf-16'] };
  return {
    processId: process.pid,
    rootUri: null,
    capabilities: { general, ...capabilities },
    workspaceFolders: rootPath ? [{ uri: pathToFileURL(rootPath).href, name: 'root' }] : null,
    ...extra,
  };
}

// A connected client. Server requests (client/registerCapability, refreshes)
// are answered with `null` unless `onServerRequest(method, params)` returns
// something else; every notification and server request is recorded.
export function connect(options = {}) {
  const server = spawnServer(options);
  const connection = proto.createProtocolConnection(
    new proto.StreamMessageReader(server.child.stdout),
    new proto.StreamMessageWriter(server.child.stdin),
  );
  const notifications = [];
  const serverRequests = [];
  const waiters = [];
  const check = () => {
    for (let i = waiters.length - 1; i >= 0; i--) {
      const w = waiters[i];
      const found = notifications.find((n) => n.method === w.method && w.predicate(n.params));
      if (found) {
        waiters.splice(i, 1);
        clearTimeout(w.timer);
        w.resolve(found.params);
      }
    }
  };
  connection.onNotification((method, params) => {
    notifications.push({ method, params });
    check();
  });
  connection.onRequest((method, params) => {
    serverRequests.push({ method, params });
    return options.onServerRequest ? options.onServerRequest(method, params) ?? null : null;
  });
  connection.onError(() => {});
  connection.onClose(() => {});
  connection.listen();

  return {
    ...server,
    connection,
    notifications,
    serverRequests,
    // The first notification (already received or still to come) of `method`
    // whose params satisfy `predicate`.
    waitForNotification(method, predicate = () => true, timeoutMs = 10000) {
      return new Promise((resolve, reject) => {
        const w = { method, predicate, resolve };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`no ${method} notification within ${timeoutMs} ms`));
        }, timeoutMs);
        waiters.push(w);
        check();
      });
    },
    async initialize(params = initializeParams(options)) {
      const result = await connection.sendRequest('initialize', params);
      await connection.sendNotification('initialized', {});
      return result;
    },
    // shutdown, exit; resolves with the exit code and signal.
    async stop() {
      await connection.sendRequest('shutdown');
      await connection.sendNotification('exit');
      const end = await server.exited;
      connection.dispose();
      return end;
    },
    // Ends the process without the protocol (for tests that fail midway).
    kill() {
      connection.dispose();
      server.child.kill('SIGKILL');
    },
  };
}

// connect() and initialize() in one; `result` holds the InitializeResult.
export async function startSession(options = {}) {
  const session = connect(options);
  session.result = await session.initialize(initializeParams(options));
  return session;
}

// The Content-Length frame of one message, for tests that write raw bytes.
export function frame(message) {
  const body = Buffer.from(typeof message === 'string' ? message : JSON.stringify(message), 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`, 'ascii'), body]);
}

// Helpers of the server's end-to-end tests: fixture projects copied to a
// temporary directory (tests may change them), file URIs, and waiting for
// stderr lines.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { FIXTURES, startSession } from '../support/lsp_client.mjs';

// A copy of tests/fixtures/server/<name>; `remove()` deletes it.
export function copyFixture(name) {
  const dir = mkdtempSync(path.join(tmpdir(), 'vorlane-e2e-'));
  cpSync(path.join(FIXTURES, 'server', name), dir, { recursive: true });
  return { root: dir, file: (rel) => path.join(dir, rel), uri: (rel) => uriOf(path.join(dir, rel)),
    remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export const uriOf = (p) => pathToFileURL(p).href;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `condition()` until it holds (up to `timeoutMs`).
export async function eventually(condition, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (condition()) return;
    await sleep(10);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A server session on a copy of tests/fixtures/server/<name>: `prepare(fixture)`
// runs before the server starts, `ready(session, fixture)` is awaited before
// `body(session, fixture)`, and the server must then stop cleanly. The copy
// is removed and the server killed whatever happens; other options go to
// startSession.
export async function withProject(name, { prepare, ready, ...options } = {}, body) {
  const fixture = copyFixture(name);
  prepare?.(fixture);
  const session = await startSession({ rootPath: fixture.root, ...options });
  try {
    if (ready) await ready(session, fixture);
    await body(session, fixture);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
}

// Resolves once the server has logged its first index rebuild.
export const firstRebuild = (session) =>
  eventually(() => /catalog index rebuilt/.test(session.stderr()), 'the first rebuild');

// Publications of diagnostics for `uri` received so far.
export const publishes = (session, uri) =>
  session.notifications.filter((n) => n.method === 'textDocument/publishDiagnostics' && n.params.uri === uri)
    .map((n) => n.params);

export const codes = (diagnostics) => diagnostics.map((d) => d.code).sort();

// Applies LSP text edits (UTF-16 positions, LF lines) the way an editor does.
export function applyEdits(text, edits) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') starts.push(i + 1);
  const offset = ({ line, character }) => (line >= starts.length ? text.length : starts[line] + character);
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  let out = text;
  for (const edit of sorted) {
    out = out.slice(0, offset(edit.range.start)) + edit.newText + out.slice(offset(edit.range.end));
  }
  return out;
}

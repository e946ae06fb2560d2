// One document's notifications take effect in arrival order, however fast
// they come: after hundreds of changes, and close and reopen bursts, on two
// documents, the last publish of each matches its final text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture, eventually, publishes, sleep } from './support.mjs';

const textFor = (doc, n) => `from gettext import gettext as _\n\nvalue = _("${doc} revision ${n}")\n`;

test('rapid changes with close and reopen bursts end with the final text published', async () => {
  const fixture = copyFixture('basic');
  const session = await startSession({ rootPath: fixture.root });
  try {
    const docs = ['first.py', 'second.py'].map((name) => ({ name, uri: fixture.uri(name), version: 1, revision: 0 }));
    for (const doc of docs) {
      await session.connection.sendNotification('textDocument/didOpen', {
        textDocument: { uri: doc.uri, languageId: 'python', version: 1, text: textFor(doc.name, 0) },
      });
    }
    const sends = [];
    for (let step = 1; step <= 300; step++) {
      for (const doc of docs) {
        doc.revision = step;
        doc.version += 1;
        if (step % 50 === 0) {
          // A burst: close, reopen with other text, close, reopen with this step's text.
          sends.push(session.connection.sendNotification('textDocument/didClose', { textDocument: { uri: doc.uri } }));
          sends.push(session.connection.sendNotification('textDocument/didOpen', {
            textDocument: { uri: doc.uri, languageId: 'python', version: doc.version, text: textFor(doc.name, 'stale') },
          }));
          sends.push(session.connection.sendNotification('textDocument/didClose', { textDocument: { uri: doc.uri } }));
          sends.push(session.connection.sendNotification('textDocument/didOpen', {
            textDocument: { uri: doc.uri, languageId: 'python', version: doc.version, text: textFor(doc.name, step) },
          }));
        } else {
          // Replace the revision number: line 2 is `value = _("<name> revision <n>")`.
          const prefix = `value = _("${doc.name} revision `.length;
          const old = String(step - 1).length;
          sends.push(session.connection.sendNotification('textDocument/didChange', {
            textDocument: { uri: doc.uri, version: doc.version },
            contentChanges: [
              { range: { start: { line: 2, character: prefix }, end: { line: 2, character: prefix + old } }, text: 'x' },
              { range: { start: { line: 2, character: prefix }, end: { line: 2, character: prefix + 1 } }, text: String(step) },
            ],
          }));
        }
      }
    }
    await Promise.all(sends);
    for (const doc of docs) {
      const expected = `msgid '${doc.name} revision 300' is in no catalog or template`;
      await eventually(() => publishes(session, doc.uri).at(-1)?.diagnostics[0]?.message === expected,
        `${doc.name}'s final publish`);
    }
    // Nothing later may overwrite it.
    await sleep(700);
    for (const doc of docs) {
      const last = publishes(session, doc.uri).at(-1);
      assert.equal(last.diagnostics.length, 1);
      assert.match(last.diagnostics[0].message, new RegExp(`'${doc.name.replace('.', '\\.')} revision 300'`));
      // And the publishes came in the order of the changes.
      const revisions = publishes(session, doc.uri)
        .map((p) => /revision (\d+)'/.exec(p.diagnostics[0]?.message ?? '')?.[1])
        .filter((r) => r !== undefined).map(Number);
      assert.deepEqual(revisions, [...revisions].sort((a, b) => a - b));
    }
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

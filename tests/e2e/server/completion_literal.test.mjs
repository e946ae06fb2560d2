// Completion writes the chosen msgid as the content of the literal it lands
// in: after applying the edit the file still parses as Python and the call's
// string is exactly the catalog's msgid.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture } from './support.mjs';

const DE = 'locales/de/LC_MESSAGES/messages.po';
const MSGIDS = ["Ahmia's blacklist.", 'Ahmia "onion" list', 'Ahmia\\path'];

// One literal style per line; the cursor goes after the typed "Ahm".
const SOURCE = [
  "a = _('Ahm')",
  'b = _("Ahm")',
  "c = _('''Ahm''')",
  "d = _(r'Ahm')",
  '',
].join('\n');

function addQuotedMessages(fixture) {
  const escape = (text) => text.replace(/\\/g, '\\\\').replace(/"/g, '\\"');
  let po = readFileSync(fixture.file(DE), 'utf8');
  for (const msgid of MSGIDS) po += `\nmsgid "${escape(msgid)}"\nmsgstr "x"\n`;
  writeFileSync(fixture.file(DE), po);
}

function applyEdit(text, { range, newText }) {
  const lines = text.split('\n');
  assert.equal(range.start.line, range.end.line);
  const line = lines[range.start.line];
  lines[range.start.line] = line.slice(0, range.start.character) + newText + line.slice(range.end.character);
  return lines.join('\n');
}

// Python's reading of each edited file (one interpreter for all: starting
// one is slow): every file must parse, and the string of the call on its
// line (0-based) is answered.
function pythonMsgids(edits) {
  const script = [
    'import ast, json, sys',
    'out = []',
    'for file, line in zip(sys.argv[1::2], sys.argv[2::2]):',
    '    tree = ast.parse(open(file).read())',
    '    calls = [n for n in ast.walk(tree) if isinstance(n, ast.Call) and n.lineno == int(line) + 1]',
    '    out.append(calls[0].args[0].value)',
    'print(json.dumps(out))',
  ].join('\n');
  const args = edits.flatMap((e) => [e.file, String(e.line)]);
  const read = spawnSync('python3', ['-c', script, ...args], { encoding: 'utf8' });
  assert.equal(read.status, 0, read.stderr);
  return JSON.parse(read.stdout);
}

test('a chosen msgid holding quotes or a backslash keeps every literal style valid', async () => {
  const fixture = copyFixture('cursor');
  addQuotedMessages(fixture);
  const session = await startSession({ rootPath: fixture.root });
  try {
    await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(DE));
    const uri = fixture.uri('quoting.py');
    await session.connection.sendNotification('textDocument/didOpen', {
      textDocument: { uri, languageId: 'python', version: 1, text: SOURCE },
    });
    await session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === uri);

    const lines = SOURCE.split('\n');
    const offered = {};
    const edits = [];
    for (let line = 0; line < 4; line++) {
      const character = lines[line].indexOf('Ahm') + 3;
      const items = await session.connection.sendRequest('textDocument/completion', {
        textDocument: { uri }, position: { line, character },
      });
      offered[line] = items.map((i) => i.label).sort();
      for (const item of items) {
        assert.equal(item.filterText, item.label);
        const file = fixture.file(`edited_${edits.length}.py`);
        writeFileSync(file, applyEdit(SOURCE, item.textEdit));
        edits.push({ file, line, label: item.label });
      }
    }
    assert.deepEqual(pythonMsgids(edits), edits.map((e) => e.label));
    const all = [...MSGIDS].sort();
    assert.deepEqual(offered, {
      0: all, 1: all, 2: all,
      // A raw literal cannot hold a single quote as it is, nor lose its "r".
      3: all.filter((m) => !m.includes("'")),
    });
    await session.stop();
  } finally {
    session.kill();
    fixture.remove();
  }
});

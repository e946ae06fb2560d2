// Rename and completion of a msgid inside the replacement field of an
// f-string. Before Python 3.12 such a literal may hold no backslash and no
// quote that ends an enclosing f-string: every edit the server answers must
// leave a file that Python 3.11 compiles, whose call reads the new msgid both
// to Python and to the server; what cannot be written is refused (rename)
// or not offered (completion).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { applyEdits, withProject } from './support.mjs';

// Debian 12's own interpreter (3.11) when it is there: the limits checked
// here are those of Python before 3.12.
const python3 = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const REPORT = 'app/report.py';
const DE = 'locales/de/LC_MESSAGES/messages.po';

// The new names tried at every call site.
const NAMES = ["it's", 'say "hi"', 'it\'s "so"', 'C:\\dir', 'a #{b}: c!'];

// Per call site of app/report.py (its msgid), which of NAMES it can take.
const WRITABLE = {
  Plain: NAMES,
  Double: ["it's", 'a #{b}: c!'],
  Single: ['a #{b}: c!'],
  Triple: ["it's", 'say "hi"', 'a #{b}: c!'],
  Nested: ['a #{b}: c!'],
  Width: ["it's", 'a #{b}: c!'],
};

// Outside any f-string the literal keeps its quotes and escapes, as always.
const PLAIN_LITERALS = {
  "it's": "'it\\'s'", 'say "hi"': '\'say "hi"\'', 'it\'s "so"': '\'it\\\'s "so"\'', 'C:\\dir': "'C:\\\\dir'",
  'a #{b}: c!': "'a #{b}: c!'",
};

// One line of the completion document per literal style, cursor after "Ahm".
const COMPLETE_SOURCE = [
  'from gettext import gettext as _',
  'def f(s, x):',
  '    a = f"{_(\'Ahm\')}: {s} "',
  '    b = f\'{_("Ahm")}: {s} \'',
  '    c = f\'\'\'{_("Ahm")}: {s}\'\'\'',
  '    d = f"""{f\'{_("Ahm")}\'} {s}"""',
  '    e = f"{x:{_(\'Ahm\')}}"',
  '    g = _(\'Ahm\')',
  '',
].join('\n');
const AHMIA = ['Ahmia list', "Ahmia's blacklist.", 'Ahmia "onion" list', 'Ahmia\\path', 'Ahmia\'s "dark" list'];
const OFFERED = {
  2: ['Ahmia list'],
  3: ['Ahmia list'],
  4: ['Ahmia list', "Ahmia's blacklist."],
  5: ['Ahmia list'],
  6: ['Ahmia list'],
  7: AHMIA,
};

// F-strings whose closing quotes are not typed yet (MSG stands for the
// msgid), with what the user types at the end of the call's line to close
// them, the NAMES a rename can write there and the AHMIA completion offers.
const UNCLOSED = {
  'f"': { lines: ['    d = f"{_(\'MSG\')}'], close: '"', writable: ["it's", 'a #{b}: c!'], offered: ['Ahmia list'] },
  "f'": { lines: ['    d = f\'{_("MSG")}'], close: "'", writable: ['a #{b}: c!'], offered: ['Ahmia list'] },
  'f""" a line before': {
    lines: ['    d = f"""', '    {_(\'MSG\')}'],
    close: '"""',
    writable: ["it's", 'say "hi"', 'it\'s "so"', 'a #{b}: c!'],
    offered: ['Ahmia list', 'Ahmia "onion" list'],
  },
};

// One buffer per f-string of UNCLOSED holding `msgid`, its call on a middle
// line and on the buffer's last line; `line` is the call's line.
function unclosedBuffers(msgid) {
  const buffers = [];
  for (const [kind, { lines, close }] of Object.entries(UNCLOSED)) {
    for (const [place, tail] of [['middle', ['    return d', '']], ['last', []]]) {
      const all = ['from gettext import gettext as _', 'def f(s, x):', ...lines.map((l) => l.replace('MSG', msgid)),
        ...tail];
      buffers.push({ kind, place, close, text: all.join('\n'), line: 1 + lines.length });
    }
  }
  return buffers;
}

// `text` with `close` typed at the end of line `line`.
function closed(text, line, close) {
  const lines = text.split('\n');
  lines[line] += close;
  return lines.join('\n');
}

const request = (session, method, params) => session.connection.sendRequest(method, params);

const close = (session, uri) =>
  session.connection.sendNotification('textDocument/didClose', { textDocument: { uri } });

async function open(session, uri, text) {
  const published = session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === uri);
  await session.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: 'python', version: 1, text },
  });
  await published;
}

// Python 3.11's reading of each edited file (one interpreter for all):
// py_compile must accept it, and the first argument of the `_` call on the
// given 0-based line is answered.
function pythonMsgids(edited) {
  const script = [
    'import ast, json, py_compile, sys',
    'assert sys.version_info[:2] < (3, 12), "these checks need Python before 3.12: " + sys.version',
    'out = []',
    'for file, line in zip(sys.argv[1::2], sys.argv[2::2]):',
    '    py_compile.compile(file, doraise=True)',
    '    tree = ast.parse(open(file).read())',
    '    calls = [n for n in ast.walk(tree) if isinstance(n, ast.Call) and isinstance(n.func, ast.Name)',
    '             and n.func.id == "_" and n.lineno == int(line) + 1]',
    '    out.append(calls[0].args[0].value)',
    'print(json.dumps(out))',
  ].join('\n');
  const args = edited.flatMap((e) => [e.file, String(e.line)]);
  const run = spawnSync(python3, ['-c', script, ...args], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// The msgid the server reads at `position` of an open document, from its hover.
async function serverMsgid(session, uri, position) {
  const hover = await request(session, 'textDocument/hover', { textDocument: { uri }, position });
  assert.ok(hover, `no call at ${uri}:${position.line}`);
  const found = /^\*\*msgid\*\* `([\s\S]*?)`\n/.exec(hover.contents.value);
  assert.ok(found, hover.contents.value);
  return found[1];
}

// Checks every edited file with Python and with the server: `edited` holds
// { file, uri, line, position, text, expected }.
async function checkEdited(session, edited) {
  for (const e of edited) writeFileSync(e.file, e.text);
  assert.deepEqual(pythonMsgids(edited), edited.map((e) => e.expected));
  const read = [];
  for (const e of edited) {
    await open(session, e.uri, e.text);
    read.push(await serverMsgid(session, e.uri, e.position));
  }
  assert.deepEqual(read, edited.map((e) => e.expected));
}

// Ready once the German catalog is published: the first rebuild is done.
const withSession = (body) => withProject('fstrings', {
  ready: (session, fixture) =>
    session.waitForNotification('textDocument/publishDiagnostics', (p) => p.uri === fixture.uri(DE)),
}, body);

test('rename in an f-string field writes a literal Python 3.11 compiles, or is refused naming the site', async () => {
  await withSession(async (session, fixture) => {
    const text = readFileSync(fixture.file(REPORT), 'utf8');
    const lines = text.split('\n');
    const uri = fixture.uri(REPORT);
    await open(session, uri, text);
    const edited = [];
    const renamed = {};
    for (const [msgid, writable] of Object.entries(WRITABLE)) {
      const line = lines.findIndex((l) => l.includes(`_('${msgid}')`) || l.includes(`_("${msgid}")`));
      const character = lines[line].indexOf(msgid);
      renamed[msgid] = [];
      for (const newName of NAMES) {
        const params = { textDocument: { uri }, position: { line, character }, newName };
        let answer;
        try {
          answer = await request(session, 'textDocument/rename', params);
        } catch (error) {
          assert.deepEqual({ code: error.code, message: error.message }, {
            code: -32602,
            message: `Cannot rename: '${newName}' cannot be written into the f-string at ${fixture.file(REPORT)}:` +
              `${line + 1} (before Python 3.12 a string inside an f-string's replacement field cannot hold a ` +
              "backslash or the f-string's own quotes)",
          }, `${msgid} -> ${newName}`);
          continue;
        }
        renamed[msgid].push(newName);
        const edits = answer.changes[uri];
        assert.equal(edits.length, 1);
        const after = applyEdits(text, edits);
        if (msgid === 'Plain') {
          assert.equal(after, text.replace("_('Plain')", `_(${PLAIN_LITERALS[newName]})`));
        }
        // Only the literal changed: everything around it is as it was.
        const { start } = edits[0].range;
        const file = fixture.file(`app/renamed_${edited.length}.py`);
        edited.push({ file, uri: fixture.uri(`app/renamed_${edited.length}.py`), line, position: start, text: after,
          expected: newName });
      }
    }
    assert.deepEqual(renamed, WRITABLE);
    await checkEdited(session, edited);
  });
});

test('completion in an f-string field offers only what Python 3.11 compiles there', async () => {
  await withSession(async (session, fixture) => {
    const uri = fixture.uri('app/complete.py');
    await open(session, uri, COMPLETE_SOURCE);
    const lines = COMPLETE_SOURCE.split('\n');
    const offered = {};
    const edited = [];
    for (const line of Object.keys(OFFERED).map(Number)) {
      const character = lines[line].indexOf('Ahm') + 3;
      const items = await request(session, 'textDocument/completion', {
        textDocument: { uri }, position: { line, character },
      });
      offered[line] = items.map((i) => i.label).sort();
      for (const item of items) {
        const rel = `app/completed_${edited.length}.py`;
        edited.push({ file: fixture.file(rel), uri: fixture.uri(rel), line, position: item.textEdit.range.start,
          text: applyEdits(COMPLETE_SOURCE, [item.textEdit]), expected: item.label });
      }
    }
    const sorted = Object.fromEntries(Object.entries(OFFERED).map(([line, labels]) => [line, [...labels].sort()]));
    assert.deepEqual(offered, sorted);
    await checkEdited(session, edited);
  });
});

test('rename and completion in an f-string not closed yet: what they write compiles once it is closed', async () => {
  await withSession(async (session, fixture) => {
    const edited = [];
    const renamed = {};
    const offered = {};
    // One buffer open at a time: a rename edits every call site of its msgid.
    for (const [msgid, buffers] of [['Other', unclosedBuffers('Other')], ['Ahm', unclosedBuffers('Ahm')]]) {
      for (const [index, buffer] of buffers.entries()) {
        const rel = `app/unclosed_${msgid}_${index}.py`;
        const uri = fixture.uri(rel);
        const name = `${buffer.kind} on the ${buffer.place} line`;
        await open(session, uri, buffer.text);
        const lines = buffer.text.split('\n');
        const character = lines[buffer.line].indexOf(msgid) + (msgid === 'Ahm' ? 3 : 0);
        const position = { line: buffer.line, character };
        const check = (text, start, expected) => {
          const out = `app/checked_${edited.length}.py`;
          edited.push({ file: fixture.file(out), uri: fixture.uri(out), line: buffer.line, position: start,
            text: closed(text, buffer.line, buffer.close), expected });
        };
        if (msgid === 'Other') {
          renamed[name] = [];
          for (const newName of NAMES) {
            let answer;
            try {
              answer = await request(session, 'textDocument/rename', { textDocument: { uri }, position, newName });
            } catch (error) {
              assert.equal(error.message, `Cannot rename: '${newName}' cannot be written into the f-string at ` +
                `${fixture.file(rel)}:${buffer.line + 1} (before Python 3.12 a string inside an f-string's ` +
                "replacement field cannot hold a backslash or the f-string's own quotes)", `${name} -> ${newName}`);
              continue;
            }
            renamed[name].push(newName);
            const edits = answer.changes[uri];
            assert.equal(edits.length, 1, name);
            check(applyEdits(buffer.text, edits), edits[0].range.start, newName);
          }
          renamed[name].sort();
        } else {
          const items = await request(session, 'textDocument/completion', { textDocument: { uri }, position });
          offered[name] = items.map((i) => i.label).sort();
          for (const item of items) check(applyEdits(buffer.text, [item.textEdit]), item.textEdit.range.start, item.label);
        }
        await close(session, uri);
      }
    }
    const expected = (field) => Object.fromEntries(unclosedBuffers('x').map((b) =>
      [`${b.kind} on the ${b.place} line`, [...UNCLOSED[b.kind][field]].sort()]));
    assert.deepEqual(renamed, expected('writable'));
    assert.deepEqual(offered, expected('offered'));
    await checkEdited(session, edited);
  });
});

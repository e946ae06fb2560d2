// workspace/executeCommand runs pybabel: the locale argument, failures shown
// to the user before the answer, a rebuild after success.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { startSession } from '../support/lsp_client.mjs';
import { copyFixture, eventually } from './support.mjs';

const REBUILT = /INFO vorlane::server: catalog index rebuilt entries=\d+$/gm;
const rebuilds = (session) => (session.stderr().match(REBUILT) ?? []).length;
const messages = (session) => session.notifications.filter((n) => n.method === 'window/showMessage').map((n) => n.params);

// A stand-in pybabel configured for the project: records its arguments, then runs `body`.
function fakePybabel(fixture, body) {
  mkdirSync(fixture.file('tools'), { recursive: true });
  writeFileSync(fixture.file('tools/pybabel'),
    `#!/bin/sh\nprintf '%s\\n' "$@" > '${fixture.file('record')}'\n${body}\n`);
  chmodSync(fixture.file('tools/pybabel'), 0o755);
  writeFileSync(fixture.file('vorlane.toml'), `pybabel_path = "${fixture.file('tools/pybabel')}"\n`);
}

async function withSession(prepare, body, options = {}) {
  const fixture = copyFixture('maintenance');
  prepare(fixture);
  const session = await startSession({ rootPath: fixture.root, ...options });
  try {
    await eventually(() => rebuilds(session) >= 1, 'the first rebuild');
    const run = (command, args) => session.connection.sendRequest('workspace/executeCommand',
      args === undefined ? { command } : { command, arguments: args });
    await body({ session, fixture, run });
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
}

const recorded = (fixture) => readFileSync(fixture.file('record'), 'utf8').split('\n').slice(0, -1);

test('the locale argument, and a rebuild after success', async () => {
  await withSession((f) => fakePybabel(f, 'exit 0'), async ({ session, fixture, run }) => {
    const loc = fixture.file('locales');
    const pot = `${loc}/messages.pot`;
    for (const [args, tail] of [[['de'], ['-l', 'de']], [[42, 'de'], []], [[], []], [undefined, []], [[''], ['-l', '']]]) {
      const before = rebuilds(session);
      assert.equal(await run('vorlane.update', args), null);
      assert.deepEqual(recorded(fixture), ['update', '-i', pot, '-d', loc, ...tail], JSON.stringify(args));
      await eventually(() => rebuilds(session) > before, 'a rebuild after the update');
    }
    assert.equal(await run('vorlane.compile', ['de']), null);
    assert.deepEqual(recorded(fixture), ['compile', '-d', loc, '-l', 'de']);
    assert.deepEqual(messages(session), []);
  });
});

test('a failing or missing pybabel is shown before the answer, without a rebuild', async () => {
  await withSession((f) => fakePybabel(f, 'echo out; printf "no template here\\n" >&2; exit 2'),
    async ({ session, fixture, run }) => {
      await new Promise((resolve) => setTimeout(resolve, 400));
      const before = rebuilds(session);
      assert.equal(await run('vorlane.update'), null);
      assert.deepEqual(messages(session), [{ type: 1, message: 'no template here\n' }]);

      writeFileSync(fixture.file('tools/pybabel'), '#!/bin/sh\nexit 0\n');
      chmodSync(fixture.file('tools/pybabel'), 0o644);
      assert.equal(await run('vorlane.compile'), null);
      assert.deepEqual(messages(session)[1], { type: 1, message: 'Permission denied' });
      await new Promise((resolve) => setTimeout(resolve, 400));
      assert.equal(rebuilds(session), before);
    });
  await withSession((f) => writeFileSync(f.file('vorlane.toml'), `pybabel_path = "${f.file('nowhere/pybabel')}"\n`),
    async ({ session, run }) => {
      assert.equal(await run('vorlane.extract'), null);
      assert.deepEqual(messages(session), [
        { type: 1, message: 'pybabel not found \u2014 install Babel or set `pybabel_path` in config' }]);
    });
});

test('unknown commands, and no workspace root', async () => {
  await withSession(() => {}, async ({ run }) => {
    await assert.rejects(run('vorlane.findReferences'), { code: -32601, message: 'unknown command: vorlane.findReferences' });
  });
  const session = await startSession({});
  try {
    assert.equal(await session.connection.sendRequest('workspace/executeCommand', { command: 'vorlane.extract' }), null);
    await assert.rejects(session.connection.sendRequest('workspace/executeCommand', { command: 'nope' }),
      { code: -32601, message: 'unknown command: nope' });
    assert.deepEqual(messages(session), []);
    await session.stop();
  } finally {
    session.kill();
  }
});

test('the real pybabel: a refused catalog is shown, a good one compiled and the index rebuilt', async () => {
  await withSession(() => {}, async ({ session, fixture, run }) => {
    const po = fixture.file('locales/de/LC_MESSAGES/messages.po');
    const mo = fixture.file('locales/de/LC_MESSAGES/messages.mo');
    // pybabel refuses the translation whose placeholder is unknown.
    assert.equal(await run('vorlane.compile', ['de']), null);
    const [shown] = messages(session);
    assert.equal(shown.type, 1);
    assert.match(shown.message, /unknown named placeholder 'nom'/);

    writeFileSync(po, readFileSync(po, 'utf8').replace('%(nom)s übrig', '%(name)s übrig'));
    const before = rebuilds(session);
    assert.equal(await run('vorlane.compile', ['de']), null);
    assert.equal(messages(session).length, 1);
    const back = spawnSync('msgunfmt', [mo], { encoding: 'utf8' });
    assert.match(back.stdout, /msgid "%\(name\)s left"\nmsgstr "%\(name\)s übrig"/);
    await eventually(() => rebuilds(session) > before, 'a rebuild after the compile');
  });
});

// pybabel runs of the command line and of the server at once on one project
// take turns through a lock on the locale directory: pybabel update writes
// fixed temporary names there and deletes a catalog when its rename fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { BIN, startSession } from '../support/lsp_client.mjs';
import { copyFixture, eventually } from './support.mjs';

const LOCALES = ['de', 'es', 'fr', 'it', 'nl', 'pl'];
const REBUILT = /INFO vorlane::server: catalog index rebuilt/;
const messages = (session) => session.notifications.filter((n) => n.method === 'window/showMessage').map((n) => n.params);

// `vorlane <args>` as its own process; resolves with its exit code and output.
function cli(args, options = {}) {
  return new Promise((resolve) => {
    const child = spawn(BIN, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('close', (code) => resolve({ code, stdout, stderr }));
  });
}

// A server on the fixture with its configuration read; `update()` runs vorlane.update.
async function serve(fixture, options = {}) {
  const session = await startSession({ rootPath: fixture.root, ...options });
  await eventually(() => REBUILT.test(session.stderr()), 'the first rebuild');
  const run = (command) => session.connection.sendRequest('workspace/executeCommand', { command });
  return { session, run };
}

// Three command-line updates and one of the server, started together.
const together = (root, run) =>
  Promise.all([cli(['update', root]), cli(['update', root]), cli(['update', root]), run('vorlane.update')]);
const CLEAN = { code: 0, stdout: '', stderr: '' };

test('the real pybabel: updates of three command-line runs and the server at once keep every catalog', async () => {
  const fixture = copyFixture('several_locales');
  const { session, run } = await serve(fixture);
  try {
    const catalog = (l) => fixture.file(`locales/${l}/LC_MESSAGES/messages.po`);
    for (let round = 0; round < 10; round++) {
      const [a, b, c, served] = await together(fixture.root, run);
      assert.deepEqual([a, b, c, served], [CLEAN, CLEAN, CLEAN, null], `round ${round}`);
      assert.deepEqual(messages(session), [], `round ${round}`);
      for (const l of LOCALES) {
        assert.ok(existsSync(catalog(l)), `round ${round}: ${l} lost`);
        assert.match(readFileSync(catalog(l), 'utf8'), /msgid "See you soon"/, `round ${round}: ${l}`);
        assert.deepEqual(readdirSync(fixture.file(`locales/${l}/LC_MESSAGES`)).filter((n) => n.startsWith('tmp')), []);
      }
    }
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

// A pybabel for the fixture that logs "start" and "end" around `body` (by
// default, the stand-in's sleep), and "overlap" when it starts while another
// run is inside; `log()` reads the log.
function recordingPybabel(fixture, { seconds = 0.1, body = `sleep ${seconds}` } = {}) {
  const log = fixture.file('log');
  writeFileSync(fixture.file('pybabel'), `#!/bin/sh
mkdir '${fixture.file('inside')}' 2>/dev/null || echo overlap >> '${log}'
echo start >> '${log}'
${body}
status=$?
echo end >> '${log}'
rmdir '${fixture.file('inside')}'
exit $status
`);
  chmodSync(fixture.file('pybabel'), 0o755);
  writeFileSync(fixture.file('vorlane.toml'), `pybabel_path = "${fixture.file('pybabel')}"\n`);
  return { log: () => (existsSync(log) ? readFileSync(log, 'utf8') : ''), clear: () => rmSync(log, { force: true }) };
}

test('a stand-in pybabel never sees two runs at once, whichever process started them', async () => {
  const fixture = copyFixture('several_locales');
  const { log } = recordingPybabel(fixture);
  const { session, run } = await serve(fixture);
  try {
    for (let round = 0; round < 5; round++) {
      assert.deepEqual(await together(fixture.root, run), [CLEAN, CLEAN, CLEAN, null], `round ${round}`);
    }
    assert.equal(log(), 'start\nend\n'.repeat(20));
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
  }
});

// The first run of a round, killed with SIGKILL once its pybabel has started:
// a command-line run, or the server running vorlane.update.
const KILLED = [
  ['a command-line run', async (fixture) => {
    const child = spawn(BIN, ['update', fixture.root], { stdio: 'ignore' });
    const exited = new Promise((resolve) => child.on('exit', resolve));
    return async () => { child.kill('SIGKILL'); await exited; };
  }],
  ['the server', async (fixture) => {
    const { session, run } = await serve(fixture);
    run('vorlane.update').catch(() => {});
    return async () => { session.kill(); await session.exited; };
  }],
];

test('a run killed while its pybabel runs: the next run still waits for that pybabel', async () => {
  for (const [name, start] of KILLED) {
    const fixture = copyFixture('several_locales');
    const pybabel = recordingPybabel(fixture, { seconds: 0.5 });
    try {
      for (let round = 0; round < 3; round++) {
        pybabel.clear();
        const kill = await start(fixture);
        await eventually(() => pybabel.log() === 'start\n', `${name}: its pybabel`);
        await kill();
        assert.deepEqual(await cli(['update', fixture.root]), CLEAN, `${name}, round ${round}`);
        // The orphaned pybabel ended before the next one started.
        assert.equal(pybabel.log(), 'start\nend\nstart\nend\n', `${name}, round ${round}`);
      }
    } finally {
      fixture.remove();
    }
  }
});

test('the real pybabel: an update killed while pybabel runs, then another at once, keeps every catalog', async () => {
  const fixture = copyFixture('several_locales');
  // The real pybabel (from PATH), under the log of starts and ends.
  const pybabel = recordingPybabel(fixture, { body: 'pybabel "$@"' });
  const catalog = (l) => fixture.file(`locales/${l}/LC_MESSAGES/messages.po`);
  try {
    for (let round = 0; round < 3; round++) {
      pybabel.clear();
      const child = spawn(BIN, ['update', fixture.root], { stdio: 'ignore' });
      const exited = new Promise((resolve) => child.on('exit', resolve));
      await eventually(() => pybabel.log() === 'start\n', 'the first pybabel');
      child.kill('SIGKILL');
      await exited;
      assert.deepEqual(await cli(['update', fixture.root]), CLEAN, `round ${round}`);
      assert.equal(pybabel.log(), 'start\nend\nstart\nend\n', `round ${round}`);
      for (const l of LOCALES) {
        assert.ok(existsSync(catalog(l)), `round ${round}: ${l} lost`);
        assert.match(readFileSync(catalog(l), 'utf8'), /msgid "See you soon"/, `round ${round}: ${l}`);
        assert.deepEqual(readdirSync(fixture.file(`locales/${l}/LC_MESSAGES`)).filter((n) => n.startsWith('tmp')), []);
      }
    }
  } finally {
    fixture.remove();
  }
});

test('a locale directory that cannot be locked: one warning, and the run goes on', async () => {
  const fixture = copyFixture('several_locales');
  // Readable by nobody but its owner, so the lock cannot open it; as root,
  // the runs are made as another user.
  const user = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : {};
  chmodSync(fixture.root, 0o777);
  chmodSync(fixture.file('locales'), 0o333);
  writeFileSync(fixture.file('pybabel'), `#!/bin/sh\necho "$1" >> '${fixture.file('ran')}'\n`);
  chmodSync(fixture.file('pybabel'), 0o755);
  writeFileSync(fixture.file('vorlane.toml'), `pybabel_path = "${fixture.file('pybabel')}"\n`);
  const { session, run } = await serve(fixture, { user });
  try {
    const locales = fixture.file('locales');
    assert.deepEqual(await cli(['compile', fixture.root], user), {
      code: 0, stdout: '', stderr: `warning: cannot lock ${locales} (Permission denied); running pybabel without the lock\n`,
    });
    assert.equal(await run('vorlane.compile'), null);
    // The workspace scan cannot list the locale directory either, so the
    // server may warn that it found no catalog; the run itself shows nothing.
    assert.deepEqual(messages(session).filter((m) => !/^vorlane: no catalog /.test(m.message)), []);
    const warnings = session.stderr().split('\n').filter((line) => /cannot lock/.test(line));
    assert.equal(warnings.length, 1, session.stderr());
    assert.match(warnings[0], new RegExp(' WARN vorlane::server: cannot lock the locale directory; running pybabel '
      + `without the lock path="${locales}" error="Permission denied"$`));
    assert.equal(readFileSync(fixture.file('ran'), 'utf8'), 'compile\ncompile\n');
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    chmodSync(fixture.file('locales'), 0o755);
    fixture.remove();
  }
});

// The server ended by a termination signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT,
// ...) while a pybabel command runs stops that pybabel (and what it started),
// removes the files the command made, puts back what pybabel left cut off,
// and only then ends by the signal; without a run it ends at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, startSession } from '../support/lsp_client.mjs';
import { alive } from '../support/processes.mjs';
import {
  bigProject, bytesOf, freezeWhen, msgunfmtReads, openFiles, sizeOf, thawWhenAskedToEnd,
} from '../support/pybabel_midway.mjs';
import { copyFixture, eventually, firstRebuild } from './support.mjs';

// A pybabel that writes the template (for extract), records its pid, starts
// a child of its own and waits for it, while the file "slow" exists.
function slowPybabel(fixture) {
  writeFileSync(fixture.file('pybabel'), `#!/bin/sh
[ "$1" = extract ] && printf 'partial\\n' > "$5"
if [ -e '${fixture.file('slow')}' ]; then
  echo $$ > '${fixture.file('pid')}'
  sleep 60 &
  echo $! > '${fixture.file('grandchild')}'
  touch '${fixture.file('started')}'
  wait
fi
`);
  chmodSync(fixture.file('pybabel'), 0o755);
  writeFileSync(fixture.file('vorlane.toml'), `pybabel_path = "${fixture.file('pybabel')}"\n`);
  writeFileSync(fixture.file('slow'), '');
}

test('the server ended by a signal during vorlane.extract cleans up, then ends by that signal', async () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGQUIT', 'SIGUSR1']) {
    const fixture = copyFixture('maintenance');
    const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
    // Our own section makes extract hand pybabel a copy of babel.cfg.
    writeFileSync(fixture.file('babel.cfg'), '[python: **.py]\n\n[vorlane]\nlocale_dirs = locales\n');
    slowPybabel(fixture);
    const locales = fixture.file('locales');
    const before = readdirSync(locales).sort();
    const session = await startSession({ rootPath: fixture.root, env: { TMPDIR: temp } });
    try {
      await firstRebuild(session);
      session.connection.sendRequest('workspace/executeCommand', { command: 'vorlane.extract' }).catch(() => {});
      await eventually(() => existsSync(fixture.file('started')), `${signal}: pybabel started`);
      assert.equal(readdirSync(locales).length, before.length + 1, signal);
      assert.equal(readdirSync(temp).length, 1, signal);
      session.child.kill(signal);
      assert.deepEqual(await session.exited, { code: null, signal }, signal);
      assert.deepEqual(readdirSync(locales).sort(), before, signal);
      assert.deepEqual(readdirSync(temp), [], signal);
      for (const name of ['pid', 'grandchild']) {
        const pid = Number(readFileSync(fixture.file(name), 'utf8'));
        assert.equal(alive(pid), false, `${signal}: the ${name} ${pid}`);
      }
      // The lock was let go: the next run goes at once.
      rmSync(fixture.file('slow'));
      const next = spawnSync(BIN, ['extract', fixture.root], { encoding: 'utf8', timeout: 20000, env: { ...process.env, TMPDIR: temp } });
      assert.deepEqual([next.status, next.stderr], [0, ''], signal);
      assert.equal(readFileSync(fixture.file('locales/messages.pot'), 'utf8'), 'partial\n', signal);
    } finally {
      session.kill();
      fixture.remove();
      rmSync(temp, { recursive: true, force: true });
    }
  }
});

test('without a run in flight the signals end the server at once', async () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGUSR1']) {
    const fixture = copyFixture('maintenance');
    const session = await startSession({ rootPath: fixture.root });
    try {
      await firstRebuild(session);
      session.child.kill(signal);
      assert.deepEqual(await session.exited, { code: null, signal }, signal);
    } finally {
      session.kill();
      fixture.remove();
    }
  }
});

test('the server ended by SIGTERM while vorlane.compile writes an MO file leaves each MO file as it was or whole', async () => {
  const locales = ['de', 'fr'];
  const p = bigProject({ locales, count: 1000, tag: 'old' });
  try {
    const compiled = spawnSync('pybabel', ['compile', '-d', 'locales'], { cwd: p.root, encoding: 'utf8' });
    assert.equal(compiled.status, 0, compiled.stderr);
    p.translate('renewed');
    const session = await startSession({ rootPath: p.root });
    try {
      await firstRebuild(session);
      // pybabel frozen once it has emptied an MO file and written nothing yet
      // (support/pybabel_midway.mjs); a moment missed is tried again.
      let caught = null;
      let pid = null;
      let before = null;
      for (let attempt = 0; caught === null && attempt < 3; attempt++) {
        before = new Map(locales.map((locale) => [locale, bytesOf(p.mo(locale))]));
        p.wrapper.forget();
        const done = session.connection.sendRequest('workspace/executeCommand', { command: 'vorlane.compile' });
        done.catch(() => {});
        await eventually(() => p.wrapper.pid() !== null, 'pybabel started', 60000);
        pid = p.wrapper.pid();
        const writing = () => {
          const open = openFiles(pid);
          caught = locales.find((locale) => open.includes(p.mo(locale)) && sizeOf(p.mo(locale)) === 0) ?? null;
          return caught !== null;
        };
        if (!(await freezeWhen(pid, writing))) await done;
      }
      assert.ok(caught, 'pybabel was never caught writing an MO file');
      session.child.kill('SIGTERM');
      await thawWhenAskedToEnd(pid);
      assert.deepEqual(await session.exited, { code: null, signal: 'SIGTERM' });
      assert.equal(alive(pid), false);
      for (const locale of locales) {
        const now = bytesOf(p.mo(locale));
        if (locale === caught) assert.deepEqual(now, before.get(locale), locale);
        assert.ok(msgunfmtReads(p.mo(locale)), locale);
        assert.deepEqual(readdirSync(p.messagesDir(locale)).sort(), ['messages.mo', 'messages.po'], locale);
      }
    } finally {
      session.kill();
    }
    // The lock was let go.
    const next = spawnSync(BIN, ['compile', p.root], { encoding: 'utf8', timeout: 120000 });
    assert.deepEqual([next.status, next.stderr], [0, '']);
  } finally {
    p.remove();
  }
});

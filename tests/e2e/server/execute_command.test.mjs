// workspace/executeCommand runs pybabel: the locale argument, failures shown
// to the user before the answer, a rebuild after success.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  appendFileSync, chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import proto from 'vscode-languageserver-protocol/node.js';
import { startSession } from '../support/lsp_client.mjs';
import { eventually, firstRebuild, withProject } from './support.mjs';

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

function withSession(prepare, body, { fixtureName = 'maintenance', ...options } = {}) {
  return withProject(fixtureName, { prepare, ready: firstRebuild, ...options }, (session, fixture) => {
    const run = (command, args) => session.connection.sendRequest('workspace/executeCommand',
      args === undefined ? { command } : { command, arguments: args });
    return body({ session, fixture, run });
  });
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

test('extract passes a keyword option for each name pybabel does not know', async () => {
  const prepare = (f) => {
    fakePybabel(f, 'exit 0');
    appendFileSync(f.file('vorlane.toml'), 'extra_keywords = ["lazy_gettext"]\n');
  };
  await withSession(prepare, async ({ fixture, run }) => {
    assert.equal(await run('vorlane.extract'), null);
    const argv = recorded(fixture);
    assert.match(argv[4], /\/locales\/\.messages\.pot\.\w{6}$/);
    assert.deepEqual([...argv.slice(0, 4), ...argv.slice(5)], ['extract', '-F', 'babel.cfg', '-o',
      '-k', 'dnpgettext:2c,3,4', '-k', 'dpgettext:2c,3', '-k', 'gettext_lazy', '-k', 'lazy_gettext',
      '-k', 'ngettext_lazy:1,2', '-k', 'pgettext_lazy:1c,2', '-k', 'ugettext_lazy', '-k', 'ungettext_lazy:1,2', '.']);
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
    // The commands show nothing; the start-up's Warning about the missing root aside.
    assert.deepEqual(messages(session).filter((m) => !/no workspace folder or root/.test(m.message)), []);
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

test('commands take turns in the order they came; a cancelled one waits no longer and runs nothing', async () => {
  // Logs its start and end, the end once the file "go" exists.
  const body = `echo "start $1" >> '$LOG'; while [ ! -e '$GO' ]; do sleep 0.05; done; sleep 0.2; echo "end $1" >> '$LOG'`;
  await withSession((f) => fakePybabel(f, body.replaceAll('$LOG', f.file('log')).replaceAll('$GO', f.file('go'))),
    async ({ session, fixture, run }) => {
      const log = () => (existsSync(fixture.file('log')) ? readFileSync(fixture.file('log'), 'utf8') : '');
      writeFileSync(fixture.file('go'), '');
      assert.deepEqual(await Promise.all([run('vorlane.update'), run('vorlane.compile'), run('vorlane.extract')]),
        [null, null, null]);
      assert.match(log(), /^(start (\w+)\nend \2\n){3}$/);
      assert.deepEqual(log().match(/start \w+/g).sort(), ['start compile', 'start extract', 'start update']);

      // The first run holds its turn until "go"; the second is cancelled while
      // it waits; the third runs right after the first.
      rmSync(fixture.file('log'));
      rmSync(fixture.file('go'));
      const first = run('vorlane.update');
      await eventually(() => log() === 'start update\n', 'the first run');
      const cancel = new proto.CancellationTokenSource();
      const second = session.connection.sendRequest('workspace/executeCommand', { command: 'vorlane.compile' },
        cancel.token);
      await new Promise((resolve) => setTimeout(resolve, 200));
      cancel.cancel();
      await assert.rejects(second, { code: -32800 });
      const third = run('vorlane.extract');
      writeFileSync(fixture.file('go'), '');
      assert.deepEqual(await Promise.all([first, third]), [null, null]);
      assert.equal(log(), 'start update\nend update\nstart extract\nend extract\n');
      assert.deepEqual(messages(session), []);
    });
});

const LOCALES = ['de', 'es', 'fr', 'it', 'nl', 'pl'];

test('the real pybabel: updates sent together keep every catalog', async () => {
  await withSession(() => {}, async ({ session, fixture, run }) => {
    const catalog = (l) => fixture.file(`locales/${l}/LC_MESSAGES/messages.po`);
    // pybabel writes each catalog through one fixed temporary name and
    // deletes the catalog when its rename fails: overlapping runs lose one
    // in a few pairs. Several pairs, so a regression shows.
    for (let pair = 0; pair < 4; pair++) {
      assert.deepEqual(await Promise.all([run('vorlane.update'), run('vorlane.update')]), [null, null]);
      assert.deepEqual(messages(session), [], `pair ${pair}`);
      for (const l of LOCALES) {
        assert.ok(existsSync(catalog(l)), `pair ${pair}: ${l} lost`);
        assert.match(readFileSync(catalog(l), 'utf8'), /msgid "See you soon"/, `pair ${pair}: ${l}`);
        assert.deepEqual(readdirSync(fixture.file(`locales/${l}/LC_MESSAGES`)).filter((n) => n.startsWith('tmp')), []);
      }
    }
  }, { fixtureName: 'several_locales' });
});

test('the real pybabel: update and compile work on the configured domain', async () => {
  await withSession((f) => writeFileSync(f.file('vorlane.toml'), 'domains = ["messages-all"]\n'),
    async ({ session, fixture, run }) => {
      const dir = fixture.file('locales/de/LC_MESSAGES');
      const others = Object.fromEntries(LOCALES.map((l) =>
        [l, readFileSync(fixture.file(`locales/${l}/LC_MESSAGES/messages.po`), 'utf8')]));

      assert.equal(await run('vorlane.update'), null);
      assert.equal(await run('vorlane.compile'), null);
      assert.deepEqual(messages(session), []);
      // The domain's catalog took its own template's new message and was compiled.
      assert.match(readFileSync(`${dir}/messages-all.po`, 'utf8'), /msgid "Good night"/);
      const back = spawnSync('msgunfmt', [`${dir}/messages-all.mo`], { encoding: 'utf8' });
      assert.equal(back.status, 0, back.stderr);
      assert.match(back.stdout, /msgid "Good morning"\nmsgstr "Guten Morgen \(alle\)"/);
      // The default domain's catalogs are untouched and not compiled.
      for (const l of LOCALES) {
        assert.equal(readFileSync(fixture.file(`locales/${l}/LC_MESSAGES/messages.po`), 'utf8'), others[l], l);
        assert.equal(existsSync(fixture.file(`locales/${l}/LC_MESSAGES/messages.mo`)), false, l);
      }
    }, { fixtureName: 'several_locales' });
});

test('the real pybabel: compile warns of the catalogs it left out for a fuzzy header, and still rebuilds', async () => {
  const po = (l, domain = 'messages') => `locales/${l}/LC_MESSAGES/${domain}.po`;
  const mark = (f, rel) => writeFileSync(f.file(rel), `#, fuzzy\n${readFileSync(f.file(rel), 'utf8')}`);
  // fr and it as pybabel init leaves them; de's catalog of another domain too,
  // which compile does not look at.
  const prepare = (f) => ['fr', 'it'].map((l) => po(l)).concat(po('de', 'messages-all')).forEach((rel) => mark(f, rel));
  await withSession(prepare, async ({ session, fixture, run }) => {
    const before = rebuilds(session);
    assert.equal(await run('vorlane.compile'), null);
    assert.deepEqual(messages(session), [{ type: 2, message: 'pybabel did not compile 2 catalogs whose header is '
      + `marked fuzzy (or missing): ${po('fr')}, ${po('it')}` }]);
    const compiled = LOCALES.filter((l) => existsSync(fixture.file(po(l).replace(/\.po$/, '.mo'))));
    assert.deepEqual(compiled, ['de', 'es', 'nl', 'pl']);
    await eventually(() => rebuilds(session) > before, 'a rebuild after the compile');

    assert.equal(await run('vorlane.compile', ['it']), null);
    assert.deepEqual(messages(session)[1],
      { type: 2, message: `pybabel did not compile ${po('it')}: its header is marked fuzzy (or missing)` });
    assert.equal(await run('vorlane.compile', ['de']), null);
    assert.equal(messages(session).length, 2);
  }, { fixtureName: 'several_locales' });
});

test('a compile that empties an MO file of which no copy could be kept warns before and after, and leaves the file', async () => {
  // As root the server runs as another user, for whom the folders and the
  // temporary directory are read-only: no copy can be kept anywhere.
  const user = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : {};
  const temp = mkdtempSync(join(tmpdir(), 'vorlane-tmpdir-'));
  const mo = 'locales/de/LC_MESSAGES/messages.mo';
  const folders = ['locales', 'locales/de', 'locales/de/LC_MESSAGES'];
  const prepare = (f) => {
    const made = spawnSync('msgfmt', ['-o', f.file(mo), f.file('locales/de/LC_MESSAGES/messages.po')]);
    assert.equal(made.status, 0);
    // As pybabel does: the MO file emptied, then it fails.
    fakePybabel(f, `: > ${mo}; echo broken >&2; exit 1`);
    chmodSync(f.root, 0o777);
    chmodSync(f.file(mo), 0o666);
    for (const folder of folders) chmodSync(f.file(folder), 0o555);
    chmodSync(temp, 0o555);
  };
  try {
    await withSession(prepare, async ({ session, fixture, run }) => {
      try {
        assert.equal(await run('vorlane.compile'), null);
        assert.deepEqual(messages(session), [
          { type: 2, message: `No copy could be kept of ${mo} (Permission denied); should pybabel not finish, `
            + 'it may be left cut off' },
          { type: 2, message: `pybabel did not finish; this .mo file may be cut off: ${mo} (pybabel did not finish `
            + 'it, and no copy of it was kept); compile again' },
          { type: 1, message: 'broken\n' },
        ]);
        const logged = session.stderr().split('\n').filter((line) => / WARN .*\.mo/.test(line));
        assert.deepEqual(logged.map((line) => line.replace(/^.* WARN /, '')), [
          `vorlane::server: no copy could be kept of an MO file pybabel may empty path="${fixture.file(mo)}" `
            + 'reason="Permission denied"',
          `vorlane::server: pybabel did not finish; an MO file may be cut off path="${fixture.file(mo)}" `
            + 'reason="pybabel did not finish it, and no copy of it was kept"',
        ]);
        // Left as pybabel left it: never removed.
        assert.equal(statSync(fixture.file(mo)).size, 0);
      } finally {
        for (const folder of folders) chmodSync(fixture.file(folder), 0o755);
      }
    }, { user, env: { TMPDIR: temp } });
  } finally {
    rmSync(temp, { recursive: true, force: true });
  }
});

test('extract refuses a babel.cfg that is a pipe or a device, at once', async () => {
  for (const make of [(cfg) => spawnSync('mkfifo', [cfg]), (cfg) => symlinkSync('/dev/zero', cfg)]) {
    await withSession((f) => { rmSync(f.file('babel.cfg')); make(f.file('babel.cfg')); },
      async ({ session, run }) => {
        assert.equal(await run('vorlane.extract'), null);
        assert.deepEqual(messages(session), [{ type: 1, message: 'babel.cfg: not a regular file' }]);
      });
  }
});

test('paths and pybabel\'s error text are shown without their control characters', async () => {
  // A locale whose name would recolour a terminal and break the line.
  const odd = 'fr\x1b[31m\nX';
  const prepare = (f) => {
    mkdirSync(f.file(`locales/${odd}/LC_MESSAGES`), { recursive: true });
    writeFileSync(f.file(`locales/${odd}/LC_MESSAGES/messages.po`), '');
    writeFileSync(f.file('report'), `catalog ${f.file('locales')}/${odd}/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n`);
    fakePybabel(f, `[ "$1" = compile ] && cat '${f.file('report')}' >&2 && exit 0
printf 'bad\\n\\033[2Jcleared\\tcell\\r\\n' >&2; exit 2`);
  };
  await withSession(prepare, async ({ session, run }) => {
    assert.equal(await run('vorlane.compile'), null);
    assert.equal(await run('vorlane.update'), null);
    assert.deepEqual(messages(session), [
      { type: 2, message: 'pybabel did not compile locales/fr\\u001B[31m\\nX/LC_MESSAGES/messages.po: '
        + 'its header is marked fuzzy (or missing)' },
      { type: 1, message: 'bad\n\\u001B[2Jcleared\tcell\\r\n' },
    ]);
  });
});

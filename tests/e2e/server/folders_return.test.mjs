// Folders that held catalogs, gone for a while and back, with the own watcher
// (a client that cannot register watched files) and real file operations:
// catalogs found by the start-up walk outside the usual places (a
// `src/<package>/translations` layout without configuration), and the
// workspace folder itself. Once back, what the editor is shown (diagnostics,
// hover, a rename that edits every catalog) is what a server started afresh
// on the same tree shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { FIXTURES, startSession } from '../support/lsp_client.mjs';
import { firstRebuild, sleep, uriOf } from './support.mjs';
import { folderViews, neverUnloadable } from './folder_views.mjs';

const VIEWS = 'src/shop/views.py';
const TRANSLATIONS = 'src/shop/translations';
const { open, showsAsFresh } = folderViews({
  views: VIEWS, position: { line: 4, character: 15 } /* in _("Welcome") */, newName: '"Welcome back"',
});
const GONE_FOR = 3000;

// The flask fixture with its package moved below `src/` (which is no
// package: its translations are in none of the usual places), under git,
// with a branch `bare` that lacks the translations folder. The workspace
// lies alone in a folder of its own, so that what happens beside it is the
// test's doing.
function srcLayoutProject() {
  const parent = mkdtempSync(path.join(tmpdir(), 'vorlane-e2e-'));
  const root = path.join(parent, 'project');
  cpSync(path.join(FIXTURES, 'server', 'flask'), root, { recursive: true });
  mkdirSync(path.join(root, 'src'));
  renameSync(path.join(root, 'shop'), path.join(root, 'src/shop'));
  const fixture = {
    parent, root, file: (rel) => path.join(root, rel), uri: (rel) => uriOf(path.join(root, rel)),
    sh: (command, cwd = root) => execFileSync('bash', ['-c', command], { cwd, stdio: 'pipe' }),
  };
  const git = 'git -c user.name=t -c user.email=t@t';
  fixture.sh(`git init -q && git add -A && ${git} commit -qm init && git checkout -q -b bare`
    + ` && git rm -rq ${TRANSLATIONS} && ${git} commit -qm bare && git checkout -q -`);
  return fixture;
}

const rescans = (session) => session.stderr().split('\n').filter((line) => line.includes('catalog files rescanned')).length;

// Each case: what makes the folder go and what brings it back, with a
// pause between long enough for the watcher to have taken in the loss.
const cases = [
  {
    name: 'the translations folder removed, then checked out again',
    away: (f) => f.sh(`rm -rf ${TRANSLATIONS}`),
    back: (f) => f.sh(`git checkout -- ${TRANSLATIONS}`),
  },
  {
    name: 'the translations folder moved out of the workspace and back',
    away: (f) => renameSync(f.file(TRANSLATIONS), path.join(f.parent, 'away')),
    back: (f) => renameSync(path.join(f.parent, 'away'), f.file(TRANSLATIONS)),
  },
  {
    name: 'a branch without the translations folder, and back',
    away: (f) => f.sh('git checkout -q bare'),
    back: (f) => f.sh('git checkout -q -'),
  },
  {
    name: 'the package folder removed, then checked out again',
    away: (f) => f.sh('rm -rf src/shop'),
    back: (f) => f.sh('git checkout -- src/shop'),
    sourceGone: true,
  },
  {
    name: 'the workspace folder removed, then written back',
    before: (f) => f.sh('cp -a project backup', f.parent),
    away: (f) => f.sh('rm -rf project', f.parent),
    back: (f) => f.sh('cp -a backup project', f.parent),
    sourceGone: true,
    rootGone: true,
  },
  {
    name: 'the workspace folder moved away and back',
    away: (f) => f.sh('mv project moved', f.parent),
    back: (f) => f.sh('mv moved project', f.parent),
    sourceGone: true,
    rootGone: true,
  },
];

for (const c of cases) {
  test(`own watcher: ${c.name}`, async () => {
    const fixture = srcLayoutProject();
    c.before?.(fixture);
    const session = await startSession({ rootPath: fixture.root, env: { VORLANE_LOG: 'vorlane::server=debug' } });
    try {
      await firstRebuild(session);
      await open(session, fixture);
      const start = await showsAsFresh(session, fixture, 'at the start');
      assert.deepEqual(Object.keys(start.renamed).sort(), [
        'babel/messages.pot', 'src/shop/translations/de/LC_MESSAGES/messages.po',
        'src/shop/translations/fr/LC_MESSAGES/messages.po', VIEWS,
      ]);

      c.away(fixture);
      await sleep(GONE_FOR);
      if (c.rootGone) {
        // What happens beside the missing workspace is none of the server's
        // business: no walk, nothing loaded (the view below would show it).
        const walks = rescans(session);
        mkdirSync(path.join(fixture.parent, 'other/locale/de/LC_MESSAGES'), { recursive: true });
        cpSync(path.join(FIXTURES, 'server/flask/shop/translations/de/LC_MESSAGES/messages.po'),
          path.join(fixture.parent, 'other/locale/de/LC_MESSAGES/messages.po'));
        writeFileSync(path.join(fixture.parent, 'stray.po'), readFileSync(path.join(FIXTURES, 'server/flask/babel/messages.pot')));
        rmSync(path.join(fixture.parent, 'other'), { recursive: true });
        await sleep(1000);
        assert.equal(rescans(session), walks, 'events beside the workspace walk nothing');
      }
      if (!c.sourceGone) await showsAsFresh(session, fixture, 'while away');

      c.back(fixture);
      const back = await showsAsFresh(session, fixture, 'once back');
      assert.deepEqual(back, start);
      neverUnloadable(session);
      assert.deepEqual(await session.stop(), { code: 0, signal: null });
    } finally {
      session.kill();
      rmSync(fixture.parent, { recursive: true, force: true });
    }
  });
}

// Whole folders changed on disk while the server runs (a locale folder
// removed and checked out again, moved away and back, a template folder
// replaced, catalogs made after the start): once the disk is quiet, what the
// editor is shown (diagnostics, hover, a rename) is what a server started
// afresh on the same tree shows. With the own watcher (a client that cannot
// register watched files) and with a client that reports a folder as one
// event for itself, as VS Code does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession } from '../support/lsp_client.mjs';
import { CREATED, DELETED, sendFolderEvent, watched } from '../support/file_events.mjs';
import { copyFixture, firstRebuild } from './support.mjs';
import { folderViews, neverUnloadable } from './folder_views.mjs';

const VIEWS = 'shop/views.py';
const WELCOME = { line: 4, character: 15 }; // inside the literal of _("Welcome")
const dynamic = { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } };
const { open, rename: renameWelcome, showsAsFresh } = folderViews({ views: VIEWS, position: WELCOME, newName: '"Welcome back"' });

const sh = (fixture, command) => execFileSync('bash', ['-c', command], { cwd: fixture.root, stdio: 'pipe' });

// The flask fixture under git, with a branch `next` whose catalogs differ:
// one more locale (it), the German catalog without its fuzzy entry, and a
// template with one more message before "Welcome".
function gitProject(prepare) {
  const fixture = copyFixture('flask');
  const git = 'git -c user.name=t -c user.email=t@t';
  sh(fixture, `git init -q && git add -A && ${git} commit -qm init && git checkout -q -b next`);
  const de = fixture.file('shop/translations/de/LC_MESSAGES/messages.po');
  writeFileSync(de, readFileSync(de, 'utf8').replace('#, fuzzy\n', ''));
  const fr = readFileSync(fixture.file('shop/translations/fr/LC_MESSAGES/messages.po'), 'utf8');
  mkdirSync(fixture.file('shop/translations/it/LC_MESSAGES'), { recursive: true });
  writeFileSync(fixture.file('shop/translations/it/LC_MESSAGES/messages.po'), fr.replace('Language: fr', 'Language: it'));
  const pot = fixture.file('babel/messages.pot');
  writeFileSync(pot, readFileSync(pot, 'utf8').replace('#: shop/views.py:5', '#: shop/cart.py:1\nmsgid "Cart"\nmsgstr ""\n\n#: shop/views.py:5'));
  sh(fixture, `git add -A && ${git} commit -qm next && git checkout -q -`);
  prepare?.(fixture);
  return fixture;
}

// A session on a fresh git project, ready once the first rebuild is in and
// the source file is open; `body` runs in it. At the end no catalog was ever
// shown as one that cannot be loaded, and the server ended cleanly.
async function inFolderSession(options, body) {
  const fixture = gitProject(options.prepare);
  const session = await startSession({ rootPath: fixture.root, capabilities: options.capabilities });
  try {
    await firstRebuild(session);
    await open(session, fixture);
    await body(session, fixture);
    neverUnloadable(session);
    assert.deepEqual(await session.stop(), { code: 0, signal: null });
  } finally {
    session.kill();
    fixture.remove();
    rmSync(away(fixture), { recursive: true, force: true });
  }
}

const away = (fixture) => `${fixture.root}-away`;

// Each case: how the tree is before the server starts, and the steps made
// while it runs; after each step the server must show what a fresh one does.
const ownWatcherCases = [
  {
    name: 'a locale folder removed, then checked out again',
    steps: [
      { run: (f) => sh(f, 'rm -rf shop/translations') },
      { run: (f) => sh(f, 'git checkout -- shop/translations') },
    ],
  },
  {
    name: 'a locale folder removed and checked out from another branch at once',
    steps: [{ run: (f) => sh(f, 'rm -rf shop/translations && git checkout next -- shop/translations') }],
  },
  {
    name: 'a template folder removed and checked out from another branch at once',
    steps: [{ run: (f) => sh(f, 'rm -rf babel && git checkout next -- babel') }],
  },
  {
    name: 'a branch switch and back',
    steps: [{ run: (f) => sh(f, 'git checkout -q next') }, { run: (f) => sh(f, 'git checkout -q -') }],
  },
  {
    name: 'a locale folder moved out of the workspace and back, with a rename asked while away',
    steps: [
      {
        run: async (f, session) => {
          renameSync(f.file('shop/translations'), away(f));
          // Asked at once, before any watcher could tell: refused to be
          // tried again, or answered with edits of files that are there.
          const edit = await renameWelcome(session, f).catch((error) => ({ refused: error.message }));
          if (edit.refused) {
            assert.match(edit.refused, /changed since it was indexed — try again$/);
          } else {
            for (const uri of Object.keys(edit.changes)) readFileSync(fileURLToPath(uri));
          }
        },
      },
      { run: (f) => renameSync(away(f), f.file('shop/translations')) },
    ],
  },
  {
    name: 'a translations folder made by pybabel init after the start',
    prepare: (f) => rmSync(f.file('shop/translations'), { recursive: true }),
    steps: [{ run: (f) => sh(f, 'pybabel -q init -i babel/messages.pot -d shop/translations -l de') }],
  },
  {
    name: 'a project without catalogs: a template extracted into babel/, then a locale',
    prepare: (f) => {
      rmSync(f.file('shop/translations'), { recursive: true });
      rmSync(f.file('babel/messages.pot'));
    },
    steps: [
      { run: (f) => sh(f, 'pybabel -q extract -F babel/babel.cfg -o babel/messages.pot .') },
      { run: (f) => sh(f, 'pybabel -q init -i babel/messages.pot -d shop/translations -l fr') },
    ],
  },
  {
    name: 'a configured locale directory that did not exist at the start',
    prepare: (f) => {
      rmSync(f.file('shop/translations'), { recursive: true });
      mkdirSync(f.file('shop/assets'));
      writeFileSync(f.file('vorlane.toml'), 'locale_dirs = ["shop/assets/i18n"]\n');
    },
    steps: [{ run: (f) => sh(f, 'pybabel -q init -i babel/messages.pot -d shop/assets/i18n -l nl') }],
  },
];

for (const c of ownWatcherCases) {
  test(`own watcher: ${c.name}`, () => inFolderSession({ prepare: c.prepare }, async (session, fixture) => {
    await showsAsFresh(session, fixture, 'at the start');
    for (const [i, step] of c.steps.entries()) {
      await step.run(fixture, session);
      const fresh = await showsAsFresh(session, fixture, `after step ${i + 1}`);
      assert.equal(typeof fresh.renamed, 'object', 'a fresh server renames');
    }
  }));
}

// VS Code sends one event for a folder deleted or moved, and only when a
// registered pattern matches the folder itself.
test('a client reporting folders as one event: a deleted locale folder clears its catalogs, one moved in is loaded', () => inFolderSession({ capabilities: dynamic }, async (session, fixture) => {
  const fr = fixture.file('shop/translations/fr');
  assert.ok(watched(session, fr, DELETED), 'the registered patterns take a folder');
  assert.ok(!watched(session, fr, 2), 'but not its changes');
  await showsAsFresh(session, fixture, 'at the start');

  rmSync(fr, { recursive: true });
  assert.ok(await sendFolderEvent(session, fr, DELETED));
  await showsAsFresh(session, fixture, 'the French folder deleted');

  // A locale made elsewhere and moved in whole.
  const nl = path.join(away(fixture), 'nl');
  mkdirSync(path.join(nl, 'LC_MESSAGES'), { recursive: true });
  writeFileSync(path.join(nl, 'LC_MESSAGES/messages.po'),
    readFileSync(fixture.file('shop/translations/de/LC_MESSAGES/messages.po'), 'utf8').replace('Language: de', 'Language: nl'));
  renameSync(nl, fixture.file('shop/translations/nl'));
  assert.ok(await sendFolderEvent(session, fixture.file('shop/translations/nl'), CREATED));
  await showsAsFresh(session, fixture, 'the Dutch folder moved in');

  // The whole locale folder removed and checked out again: two events.
  sh(fixture, 'rm -rf shop/translations');
  assert.ok(await sendFolderEvent(session, fixture.file('shop/translations'), DELETED));
  await showsAsFresh(session, fixture, 'the locale folder removed');
  sh(fixture, 'git checkout -- shop/translations');
  assert.ok(await sendFolderEvent(session, fixture.file('shop/translations'), CREATED));
  await showsAsFresh(session, fixture, 'and checked out again');
}));

// A locale folder moved away and nothing reported (a client that sends no
// folder events): a rename asked then is refused to be tried again, the
// rebuild it asks for drops the catalogs that are gone instead of showing
// them as ones that cannot be loaded, and the rename tried again edits what
// is there. Moved back and reported, everything is as before.
test('a locale folder moved away unreported: the rename asked then works once tried again', () => inFolderSession({ capabilities: dynamic }, async (session, fixture) => {
  const before = await showsAsFresh(session, fixture, 'at the start');
  renameSync(fixture.file('shop/translations'), away(fixture));
  await assert.rejects(renameWelcome(session, fixture), {
    code: -32602,
    message: new RegExp(`^Cannot rename: ${fixture.root}/shop/translations/.* changed since it was indexed — try again$`),
  });
  await showsAsFresh(session, fixture, 'moved away');
  renameSync(away(fixture), fixture.file('shop/translations'));
  assert.ok(await sendFolderEvent(session, fixture.file('shop/translations'), CREATED));
  assert.deepEqual(await showsAsFresh(session, fixture, 'moved back'), before);
}));

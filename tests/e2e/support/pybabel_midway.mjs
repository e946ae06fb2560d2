// The real pybabel caught in the middle of its work, however loaded the
// machine is: a wrapper records the pid of the pybabel it becomes, and that
// pybabel's process group is frozen (SIGSTOP) at the moment a test chooses,
// so a signal the test then sends to vorlane lands exactly there. Once
// vorlane has asked pybabel to end (SIGTERM pending), the group is thawed and
// ends by it, as it would have at that moment.
import { spawnSync } from 'node:child_process';
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync,
  statSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A pybabel_path for vorlane in `dir`: it records its pid, then becomes the
// real pybabel (from PATH) in that same process.
export function pybabelWrapper(dir) {
  const path = join(dir, 'pybabel');
  const pidFile = join(dir, 'pybabel.pid');
  writeFileSync(path, `#!/bin/sh\necho $$ > '${pidFile}.new' && mv '${pidFile}.new' '${pidFile}'\nexec pybabel "$@"\n`);
  chmodSync(path, 0o755);
  return {
    path,
    pid: () => (existsSync(pidFile) ? Number(readFileSync(pidFile, 'utf8')) : null),
    forget: () => rmSync(pidFile, { force: true }),
  };
}

// The files process `pid` has open (their paths, links resolved).
export function openFiles(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).map((fd) => {
      try { return readlinkSync(`/proc/${pid}/fd/${fd}`); } catch { return ''; }
    });
  } catch {
    return [];
  }
}

const ended = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return /^[ZX]$/.test(stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3));
  } catch {
    return true;
  }
};

// The parent of process `pid`.
export function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

// Polls `inWindow()` until it holds, then freezes the group of `pid` and asks
// again: true once it still holds with the group frozen (thawed and polled on
// when it no longer does). False when the process ended first.
export async function freezeWhen(pid, inWindow, timeoutMs = 120000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (ended(pid)) return false;
    if (inWindow()) {
      process.kill(-pid, 'SIGSTOP');
      if (inWindow()) return true;
      process.kill(-pid, 'SIGCONT');
    }
    await sleep(2);
  }
  throw new Error('timed out waiting for pybabel to reach the chosen moment');
}

// Whether SIGTERM waits for process `pid` (sent to it or to its group).
function terminationPending(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const bit = 1n << 14n; // SIGTERM is 15
    return ['SigPnd', 'ShdPnd'].some((name) => {
      const match = status.match(new RegExp(`^${name}:\\s*([0-9a-f]+)$`, 'm'));
      return match !== null && (BigInt(`0x${match[1]}`) & bit) !== 0n;
    });
  } catch {
    return false;
  }
}

// Once vorlane has asked the frozen pybabel `pid` to end, thaws its group.
// (Were SIGTERM never seen, vorlane's SIGKILL after its grace would end it.)
export async function thawWhenAskedToEnd(pid, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end && !ended(pid) && !terminationPending(pid)) await sleep(5);
  try { process.kill(-pid, 'SIGCONT'); } catch { /* gone already */ }
}

// A catalog of `count` messages ("Message 0", ...) whose translations carry
// `tag`, long enough that pybabel takes a while over each; `language` none
// for a template (whose translations are empty).
export function catalogText({ count, tag = '', language = null, extra = 0 }) {
  const pad = 'lorem ipsum dolor sit amet '.repeat(12);
  const header = [
    'msgid ""', 'msgstr ""', '"Project-Id-Version: demo 1.0\\n"', '"POT-Creation-Date: 2024-01-01 00:00+0000\\n"',
    '"PO-Revision-Date: 2024-01-01 00:00+0000\\n"', '"Last-Translator: T <t@example.org>\\n"',
    ...(language ? [`"Language: ${language}\\n"`, `"Language-Team: ${language} <t@example.org>\\n"`] : []),
    '"MIME-Version: 1.0\\n"', '"Content-Type: text/plain; charset=UTF-8\\n"', '"Content-Transfer-Encoding: 8bit\\n"',
    '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"', '',
  ];
  const entries = [];
  for (let i = 0; i < count + extra; i++) {
    entries.push(`msgid "Message ${i}"`, `msgstr "${language && i < count ? `${tag} ${i} ${pad}` : ''}"`, '');
  }
  return [...header, ...entries].join('\n');
}

// A project in a temporary directory whose pybabel is the wrapper: `locales`
// catalogs of `count` messages each, translated with `tag`. `root` is its
// path with links resolved (as /proc names the files pybabel has open).
export function bigProject({ locales, count, tag }) {
  const parent = realpathSync(mkdtempSync(join(tmpdir(), 'vorlane-midway-')));
  const root = join(parent, 'project');
  mkdirSync(root);
  writeFileSync(join(root, 'setup.py'), '');
  mkdirSync(join(parent, 'bin'));
  const wrapper = pybabelWrapper(join(parent, 'bin'));
  writeFileSync(join(root, 'vorlane.toml'), `pybabel_path = "${wrapper.path}"\n`);
  const catalog = (locale) => join(root, 'locales', locale, 'LC_MESSAGES', 'messages.po');
  const translate = (newTag) => {
    for (const locale of locales) writeFileSync(catalog(locale), catalogText({ count, tag: newTag, language: locale }));
  };
  for (const locale of locales) mkdirSync(join(root, 'locales', locale, 'LC_MESSAGES'), { recursive: true });
  translate(tag);
  return {
    root,
    parent,
    wrapper,
    translate,
    catalog,
    mo: (locale) => join(root, 'locales', locale, 'LC_MESSAGES', 'messages.mo'),
    messagesDir: (locale) => join(root, 'locales', locale, 'LC_MESSAGES'),
    remove: () => rmSync(parent, { recursive: true, force: true }),
  };
}

// The bytes of `path`, or null when there is none.
export const bytesOf = (path) => (existsSync(path) ? readFileSync(path) : null);

export const sizeOf = (path) => {
  try { return statSync(path).size; } catch { return -1; }
};

// Whether msgunfmt reads the MO file at `path` whole.
export function msgunfmtReads(path) {
  const r = spawnSync('msgunfmt', [path], { encoding: 'utf8' });
  return r.status === 0;
}

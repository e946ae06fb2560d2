// A client's side of watched files, as VS Code does it: the server's
// registered glob patterns decide which file events are sent, and a folder
// that is deleted, moved away or moved in is reported as one event for the
// folder itself, sent only when a registered pattern matches the folder's
// path (and its `kind` takes that event).
import { pathToFileURL } from 'node:url';

export const CREATED = 1;
export const CHANGED = 2;
export const DELETED = 3;

// A glob of the protocol (`**`, `*`, `?`, `{a,b}`) as a regular expression
// over a whole path.
export function globToRegExp(glob) {
  let out = '';
  for (let i = 0; i < glob.length; i++) {
    const c = glob[i];
    if (c === '*' && glob[i + 1] === '*') {
      if (glob[i + 2] === '/') {
        out += '(?:.*/)?';
        i += 2;
      } else {
        out += '.*';
        i += 1;
      }
    } else if (c === '*') {
      out += '[^/]*';
    } else if (c === '?') {
      out += '[^/]';
    } else if (c === '{') {
      out += '(?:';
    } else if (c === '}') {
      out += ')';
    } else if (c === ',') {
      out += '|';
    } else {
      out += c.replace(/[.+^$()|[\]\\]/g, '\\$&');
    }
  }
  return new RegExp(`^${out}$`);
}

// The watchers the server registered for workspace/didChangeWatchedFiles.
export function registeredWatchers(session) {
  return session.serverRequests
    .filter((r) => r.method === 'client/registerCapability')
    .flatMap((r) => r.params.registrations)
    .filter((r) => r.method === 'workspace/didChangeWatchedFiles')
    .flatMap((r) => r.registerOptions.watchers);
}

// Whether a registered watcher takes an event of `type` for `path`.
export function watched(session, path, type) {
  const bit = { [CREATED]: 1, [CHANGED]: 2, [DELETED]: 4 }[type];
  return registeredWatchers(session).some((w) => ((w.kind ?? 7) & bit) !== 0
    && globToRegExp(w.globPattern).test(path));
}

// Sends the one event a folder gets (when a registered pattern takes it);
// resolves with whether it was sent.
export async function sendFolderEvent(session, folder, type) {
  if (!watched(session, folder, type)) return false;
  await session.connection.sendNotification('workspace/didChangeWatchedFiles', {
    changes: [{ uri: pathToFileURL(folder).href, type }],
  });
  return true;
}

// What the tests that stop pybabel ask of the processes it left.
import { readFileSync } from 'node:fs';

// Whether process `pid` still runs (a zombie has ended: nobody may reap it here).
export function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]$/.test(stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3));
  } catch {
    return false;
  }
}

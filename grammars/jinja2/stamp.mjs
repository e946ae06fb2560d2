// Prints the stamp of the grammar sources: one line per file with its
// 64-bit FNV-1a hash in hexadecimal. The unit test computes the same.
import { readFileSync } from 'node:fs';

function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

for (const file of ['grammar.js', 'src/scanner.c']) {
  console.log(`${file} ${fnv1a64(readFileSync(new URL(file, import.meta.url)))}`);
}

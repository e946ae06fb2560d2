// Python text nested deeper than the grammar's scanner can record: the
// scanner keeps its stack of indent levels in a 1,024-byte buffer, which
// holds about 510 of them.
//
// Line 0 imports `_`; line 1 is a top-level `_("Hello")`; then `depth` nested
// blocks `if _("Hello"):`, one space deeper each (so a string is open while
// the scanner stands at every depth), the innermost holding `_("Hello")`; and
// a last `_("Hello")` at the top level.
export function nestedBlocks(depth) {
  const lines = ['from gettext import gettext as _', '_("Hello")'];
  for (let level = 0; level < depth; level++) lines.push(`${' '.repeat(level)}if _("Hello"):`);
  lines.push(`${' '.repeat(depth)}_("Hello")`, '_("Hello")');
  return `${lines.join('\n')}\n`;
}

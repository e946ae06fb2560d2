// The generated project the server benchmarks run on: 10 locales x 4 domains
// of catalogs (plus a template per domain) of about `catalogMegabytes` in
// all, 3,000 small source files and one 2,000-line `app/big.py`.
import fs from 'node:fs';
import path from 'node:path';

export const LOCALES = ['de', 'fr', 'es', 'it', 'nl', 'pt', 'pl', 'sv', 'da', 'fi'];
export const DOMAINS = ['messages', 'admin', 'mail', 'errors'];
export const SOURCE_FILES = 3000;
const CALLS_PER_SOURCE = 12;

function header(locale) {
  return [
    'msgid ""',
    'msgstr ""',
    '"Content-Type: text/plain; charset=UTF-8\\n"',
    `"Language: ${locale}\\n"`,
    '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"',
    '',
    '',
  ].join('\n');
}

function entryText(domain, i, locale) {
  const id = `${domain} message number ${i} with %(name)s and some more words`;
  const translated = locale ? `[${locale}] ${domain} Nachricht ${i} mit %(name)s und weiteren Worten` : '';
  const fuzzy = locale && i % 17 === 0 ? '#, fuzzy\n' : '';
  return `#: app/module_${i % SOURCE_FILES}.py:${(i % 40) + 1}\n${fuzzy}msgid "${id}"\nmsgstr "${translated}"\n\n`;
}

export function generate(root, catalogMegabytes) {
  const perFile = Math.ceil((catalogMegabytes * 1024 * 1024) / (LOCALES.length * DOMAINS.length));
  const entrySize = entryText('messages', 1000, 'de').length;
  const entriesPerFile = Math.ceil(perFile / entrySize);
  for (const domain of DOMAINS) {
    let pot = header('');
    for (let i = 0; i < entriesPerFile; i++) pot += entryText(domain, i, '');
    fs.mkdirSync(path.join(root, 'locales'), { recursive: true });
    fs.writeFileSync(path.join(root, 'locales', `${domain}.pot`), pot);
    for (const locale of LOCALES) {
      let po = header(locale);
      for (let i = 0; i < entriesPerFile; i++) po += entryText(domain, i, locale);
      const dir = path.join(root, 'locales', locale, 'LC_MESSAGES');
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, `${domain}.po`), po);
    }
  }
  fs.mkdirSync(path.join(root, 'app'), { recursive: true });
  for (let f = 0; f < SOURCE_FILES; f++) {
    let text = 'from gettext import gettext as _\n\n';
    for (let c = 0; c < CALLS_PER_SOURCE; c++) {
      const i = (f * CALLS_PER_SOURCE + c) % entriesPerFile;
      text += `value_${c} = _("messages message number ${i} with %(name)s and some more words")\n`;
    }
    fs.writeFileSync(path.join(root, 'app', `module_${f}.py`), text);
  }
  fs.writeFileSync(path.join(root, 'setup.py'), '');
  const lines = ['from gettext import gettext as _', ''];
  for (let i = 0; lines.length < 2000; i++) {
    lines.push(i % 4 === 0 ? `x_${i} = _("messages message number ${i} with %(name)s and some more words")` : `y_${i} = ${i} * 2  # plain code`);
  }
  fs.writeFileSync(path.join(root, 'app', 'big.py'), lines.join('\n') + '\n');
  return { entriesPerFile, totalBytes: perFile * LOCALES.length * DOMAINS.length };
}


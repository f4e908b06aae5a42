// Assembles the static site: the page with its style sheet and its scripts written into it, the
// programs' module, the font cut down to the code page's glyphs, the web app manifest, the
// icons and the picture of the first screen, under names made from their contents; the
// licences, and a service worker that knows every file and the edition they make.
//   node web/build-site.mjs --page DIR --modules DIR --programs DIR --glyphs FILE --tables FILE
//                           --out DIR --version VERSION   (the project's, from CMake)
//                           [--url https://host/folder/]   (where the site will be: link cards
//                                                            need full addresses)
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync }
  from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { minify } from 'terser';

import { firstScreen } from './first-screen.mjs';
import { iconPicture, screenPicture, rgbOf, usePalette } from './pictures.mjs';

const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['page', 'modules', 'programs', 'glyphs', 'tables', 'out', 'version', 'url']
      .map((name) => [name, { type: 'string' }])),
});
if (arg.url && !/^https?:\/\/[^/]+\/(.*\/)?$/.test(arg.url)) {
  throw new Error(`build-site: --url must be the site's folder, ending in /: ${arg.url}`);
}
for (const name of ['page', 'modules', 'programs', 'glyphs', 'tables', 'out', 'version']) {
  if (!arg[name]) throw new Error(`build-site: --${name} is missing`);
}

// Both programs, in one module; its glue code goes into the page.
const programFiles = ['papertrove.wasm'];
const fontName = 'dejavu-sans-mono-cp437.woff2';
const DESCRIPTION = 'Two sections of a floppy-disk magazine of January 1994 in the browser: ' +
                    'QAVLUBES on synthetic lubricants, QAVWORDS on word play. Also offline.';
// The link card shows the first program's first screen as it stood on a morning of the
// magazine's month: the same build always draws the same picture.
const CARD_PROGRAM = 'QAVLUBES';
const CARD_MOMENT = new Date(1994, 0, 3, 9, 30, 0);
// A second moment at which every digit of a clock differs from the first: the cells of a first
// screen that differ between the two are the clock's.
const CLOCK_MOMENT = new Date(2011, 11, 28, 18, 47, 56);

// The page's tables from the programs' C++ (web/page_tables.cpp): the palette, for the style
// sheet and the pictures, and the keys' numbers, for the page's script.
const tables = JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', arg.tables],
                                       { encoding: 'utf8' }));
usePalette(tables.palette);

rmSync(arg.out, { recursive: true, force: true });
mkdirSync(join(arg.out, 'licenses'), { recursive: true });

const copy = (from, to) => copyFileSync(from, join(arg.out, to));
const firstScreens = new Map();
writeFileSync(join(arg.out, 'index.html'), await page());
const fontPackage = join(arg.modules, '@fontsource/dejavu-mono');
copy(join(fontPackage, 'LICENSE'), 'licenses/dejavu-fonts.txt');
for (const file of programFiles) copy(join(arg.programs, file), file);

// The font: only the 256 glyphs the screen can show, without hinting (the browser scales it),
// a tenth of the whole face. Emscripten's output for node fetches its .wasm unless told not to.
const glyphs = execFileSync(process.execPath, ['--no-experimental-fetch', arg.glyphs],
                            { encoding: 'utf8' });
const glyphList = join(arg.out, '..', 'cp437-glyphs.txt');
writeFileSync(glyphList, glyphs);
execFileSync(fontPython(), [
  '-m', 'fontTools.subset', join(fontPackage, 'files/dejavu-mono-latin-400-normal.woff2'),
  `--unicodes-file=${glyphList}`, '--flavor=woff2', '--layout-features=', '--no-hinting',
  '--desubroutinize', '--drop-tables+=FFTM', `--output-file=${join(arg.out, fontName)}`,
], { stdio: ['ignore', 'ignore', 'inherit'] });

// The pictures, drawn from the glyphs of that font: the icons (a text window with the
// magazine's name, on the display's blue) and the first screen for link cards.
const font = JSON.parse(execFileSync(fontPython(), [
  join(dirname(fileURLToPath(import.meta.url)), 'glyph_outlines.py'), join(arg.out, fontName),
], { encoding: 'utf8', maxBuffer: 64 << 20 }));
const WINDOW = [[['\u2554\u2550\u2550\u2550\u2557', 0x1f]],
                [['\u2551', 0x1f], ['QAV', 0x1e], ['\u2551', 0x1f]],
                [['\u255a\u2550\u2550\u2550\u255d', 0x1f]]];
const icons = {
  'icon-192.png': [WINDOW, 192, 0.9],
  'icon-512.png': [WINDOW, 512, 0.9],
  // Inside the circle of four fifths of the side that any mask leaves.
  'icon-maskable-512.png': [WINDOW, 512, 0.72],
  'apple-touch-icon.png': [WINDOW, 180, 0.9],
  // Small enough that one glyph reads best: the pilcrow, a page of text.
  'favicon.png': [[[['\u00b6', 0x1e]]], 32, 0.78],
};
for (const [file, [lines, size, share]] of Object.entries(icons)) {
  writeFileSync(join(arg.out, file), iconPicture(font, lines, { size, share }).png());
}
const screen = firstScreens.get(CARD_PROGRAM);
writeFileSync(join(arg.out, 'screen.png'), screenPicture(font, screen, {
  width: 1200, height: 630, cellWidth: 13, cellHeight: 25, margin: rgbOf('#202020') }).png());
const screenText = Array.from({ length: 25 }, (_, row) =>
  String.fromCharCode(...screen.text.subarray(row * 80, row * 80 + 80)).trim())
  .filter(Boolean).join(' / ');
const pictureText = `The first screen of ${CARD_PROGRAM}: ${screenText}`.slice(0, 420);

// Every file the page loads is named after its contents, and the page names them so: an old
// page and a new file (or the other way round) never meet, however long a browser or a server
// keeps either, and a file that did not change is not fetched again. The manifest names the
// icons, the page the rest.
const manifestIcons = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png']
  .map(contentNamed);
writeFileSync(join(arg.out, 'manifest.json'), renamedIn(
  readFileSync(join(arg.page, 'manifest.json'), 'utf8').replace('SITE_DESCRIPTION', DESCRIPTION),
  manifestIcons, 'manifest.json'));
const named = [fontName, ...programFiles, 'page.js', 'manifest.json', 'favicon.png', 'apple-touch-icon.png',
               'screen.png'].map(contentNamed);
let html = renamedIn(readFileSync(join(arg.out, 'index.html'), 'utf8'), named, 'index.html')
  .replaceAll('SITE_DESCRIPTION', escapeHtml(DESCRIPTION))
  .replace('SITE_VERSION', escapeHtml(arg.version))
  .replaceAll('SITE_PICTURE_TEXT', escapeHtml(pictureText));
if (arg.url) {
  // Link cards take only full addresses.
  const card = named.find(([file]) => file === 'screen.png')[1];
  html = html.replaceAll(`content="${card}"`, `content="${arg.url}${card}"`)
    .replace('<meta property="og:type"', `<meta property="og:url" content="${arg.url}">\n$&`);
}
// The edition: the page and the names of its files, which hold theirs. The page carries it, so
// that the service worker can tell its own edition's page from another.
if (!html.includes('SITE_EDITION')) throw new Error('build-site: index.html has no edition mark');
const edition = createHash('sha256').update(html).update(named.flat().join('\n')).digest('hex')
  .slice(0, 16);
html = withPolicy(html.replace('SITE_EDITION', edition));
writeFileSync(join(arg.out, 'index.html'), html);
// The offline copy: everything but the link card's picture, which only other sites ask for,
// and the home-screen icon that a phone takes when the page is added, online.
const online = new Set(['screen.png', 'apple-touch-icon.png']);
const offline = [...manifestIcons, ...named.filter(([file]) => !online.has(file))]
  .map(([, name]) => name);
const worker = readFileSync(join(arg.page, 'sw.js'), 'utf8')
  .replace('SITE_FILES', JSON.stringify(offline))
  .replace('SITE_EDITION', JSON.stringify(edition));
writeFileSync(join(arg.out, 'sw.js'), worker);

// The text with each [old, new] name in place of the old.
function renamedIn(text, names, what) {
  for (const [file, name] of names) {
    const plain = new RegExp(`(?<![\\w.-])${file.replace(/\./g, '\\.')}(?![\\w.-])`, 'g');
    if (!plain.test(text)) throw new Error(`build-site: ${what} does not name ${file}`);
    text = text.replace(plain, name);
  }
  return text;
}

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

// Renames a file of the site to name.<hash>.ext, with ten hex digits of its contents' SHA-256
// (web/serve.mjs knows the pattern); returns the old and the new name.
function contentNamed(file) {
  const bytes = readFileSync(join(arg.out, file));
  const dot = file.lastIndexOf('.');
  const name = `${file.slice(0, dot)}.${createHash('sha256').update(bytes).digest('hex')
    .slice(0, 10)}${file.slice(dot)}`;
  renameSync(join(arg.out, file), join(arg.out, name));
  return [file, name];
}

// The page, with its style sheet, the programs' first screens and the small script that shows
// one while the page is parsed written into it: the first screen is painted with the page. The
// rest of the script (the programs' glue code, the page's own and the offline copy's) comes as
// one module of its own, asked for at the page's end: compiled off the page's thread, it keeps
// the parse short, and the font, which the first paint waits for, is taken in sooner. The
// scripts go in minified: smaller to send, and less for the browser to parse.
async function page() {
  const read = (file) => readFileSync(join(arg.page, file), 'utf8');
  // Each in a block of its own, so that their names do not meet; the glue's (a classic
  // script's) one name that the page uses is given to it by way of globalThis.
  const script = await minified([
    `{\n${readFileSync(join(arg.programs, 'papertrove.js'), 'utf8')}\n` +
      'globalThis.qavCreateProgram = qavCreateProgram;\n}',
    `{\nconst PAGE_TABLES = ${JSON.stringify(tables)};\n${read('page.js')}\n}`,
    `{\n${read('offline.js')}\n}`,
  ].join('\n'), true);
  writeFileSync(join(arg.out, 'page.js'), script);
  const early = await minified(read('early.js'), false);
  const style = read('page.css').replace('/* PALETTE */', () => paletteClasses(tables.palette));
  if (style.includes('/* PALETTE */') || !style.includes('.f15 {')) {
    throw new Error('build-site: page.css has no place for the palette');
  }
  for (const [name, text] of [['early', early], ['style', style]]) {
    if (/<\/(script|style)/i.test(text)) {
      throw new Error(`build-site: the ${name} would end its element`);
    }
  }
  const template = read('index.html');
  const programs = [...template.matchAll(/data-program="(\w+)"/g)].map(([, name]) => name);
  const copies = [];
  for (const program of programs) {
    const at = await firstScreen(arg.programs, program, CARD_MOMENT);
    const later = await firstScreen(arg.programs, program, CLOCK_MOMENT);
    firstScreens.set(program, at);
    copies.push(firstScreenCopy(program, at, clockFields(program, at, later)));
  }
  // Replaced by functions: the texts hold `$` patterns that a replacement string would expand.
  const html = template
    .replace('<!-- FIRST_SCREENS -->', () => copies.join('\n'))
    .replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${style}</style>`)
    .replace('<script src="early.js"></script>', () => `<script>${early}</script>`);
  if (/src="early.js"|href="page.css"|FIRST_SCREENS/.test(html)) {
    throw new Error('build-site: index.html lacks a place the build fills');
  }
  return html;
}

// The style sheet's colour classes: .fN for a character in colour N, .bN for a background.
function paletteClasses(palette) {
  return palette.map((colour, n) => `.f${n} { color: ${colour}; }` +
                     (n < 8 ? ` .b${n} { background: ${colour}; }` : '')).join('\n');
}

// A program's first screen as the rows the page draws (a span for each run of cells in one
// attribute, with the page's class names for it), in a template that the page shows while the
// programs' code is on its way and starting; the program's first frame then draws the same
// rows. The clock's fields are spans of their own, which the page fills from its own clock.
function firstScreenCopy(program, screen, fields) {
  const rows = [];
  for (let r = 0; r < 25; ++r) {
    const base = r * 80;
    const ends = new Set(fields.filter((f) => f.row === r).flatMap((f) => [f.start, f.end]));
    const kind = (c) => fields.find((f) => f.row === r && c >= f.start && c < f.end)?.kind;
    let spans = '';
    let start = 0;
    for (let c = 1; c <= 80; ++c) {
      if (c < 80 && !ends.has(c) &&
          screen.attributes[base + c] === screen.attributes[base + start]) continue;
      const a = screen.attributes[base + start];
      const clock = kind(start) ? ` data-clock="${kind(start)}"` : '';
      const text = String.fromCharCode(...screen.text.subarray(base + start, base + c));
      spans += `<span class="f${a & 15} b${(a >> 4) & 7}${a & 128 ? ' k' : ''}"${clock}>` +
               `${escapeHtml(text)}</span>`;
      start = c;
    }
    rows.push(`<div class="row">${spans}</div>`);
  }
  // The cursor in the colour of the character under it, as the display draws it.
  const { row, column, shape } = screen.cursor;
  const colour = screen.attributes[(row - 1) * 80 + column - 1] & 15;
  return `<template id="first-${program}" data-cursor="${row} ${column} ${shape} ${colour}">` +
         `${rows.join('')}</template>`;
}

// Where the clock shows on a first screen: the runs of cells that differ between the screens
// drawn at two moments (a clock's separators, the same at both, stay inside its field), each
// a time (hh:mm:ss) or a date (mm-dd-yyyy) at both. Anything else that changes with the clock
// could not be copied, and stops the build.
function clockFields(program, at, later) {
  const fields = [];
  const differs = (i) => at.text[i] !== later.text[i];
  for (let r = 0; r < 25; ++r) {
    const base = r * 80;
    for (let c = 0; c < 80; ++c) {
      if (at.attributes[base + c] !== later.attributes[base + c]) {
        throw new Error(`build-site: ${program}'s first screen changes colour with the clock`);
      }
      if (!differs(base + c)) continue;
      let end = c + 1;
      while (end < 80 && (differs(base + end) || (end + 1 < 80 && differs(base + end + 1)))) {
        ++end;
      }
      const textOf = (screen) => String.fromCharCode(...screen.text.subarray(base + c, base + end));
      const kind = [['time', /^\d\d:\d\d:\d\d$/], ['date', /^\d\d-\d\d-\d{4}$/]]
        .find(([, pattern]) => pattern.test(textOf(at)) && pattern.test(textOf(later)))?.[0];
      if (!kind) {
        throw new Error(`build-site: ${program}'s first screen changes with the clock at row ` +
                        `${r + 1}, columns ${c + 1}-${end}: "${textOf(at)}" / "${textOf(later)}"`);
      }
      fields.push({ row: r, start: c, end, kind });
      c = end - 1;
    }
  }
  if (at.cursor.row !== later.cursor.row || at.cursor.column !== later.cursor.column ||
      at.cursor.shape !== later.cursor.shape) {
    throw new Error(`build-site: ${program}'s first screen moves its cursor with the clock`);
  }
  return fields;
}

// A script without its comments and blanks, its local names shortened. A classic script keeps
// its top-level names, which other scripts of the page use (the glue's qavCreateProgram).
async function minified(code, module) {
  const result = await minify(code, { module, ecma: 2020, compress: { passes: 2 } });
  return result.code;
}

// The policy lets run exactly the scripts written into the page.
function withPolicy(html) {
  const digests = [...html.matchAll(/<script(?: type="module")?>([^]*?)<\/script>/g)]
    .map(([, text]) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`);
  if (!html.includes('SCRIPT_DIGESTS')) throw new Error('build-site: index.html has no policy');
  return html.replace('SCRIPT_DIGESTS', () => digests.join(' '));
}

// Debian's fontTools belongs to Debian's python, which may not be the first on PATH.
function fontPython() {
  const candidates = [process.env.QAV_FONT_PYTHON, '/usr/bin/python3', 'python3'].filter(Boolean);
  for (const python of candidates) {
    if (python.startsWith('/') && !existsSync(python)) continue;
    try {
      execFileSync(python, ['-c', 'import fontTools.subset, brotli'], { stdio: 'ignore' });
      return python;
    } catch {
      // try the next one
    }
  }
  throw new Error('build-site: no python3 with fontTools and brotli (Debian: python3-fonttools ' +
                  'python3-brotli); QAV_FONT_PYTHON names one');
}

// Assembles the static site: the page with its style sheet and its scripts written into it, the
// programs' module, the font cut down to the code page's glyphs, the web app manifest, the
// icons and the picture of the first screen, under names made from their contents; the
// licences, and a service worker that knows every file and the edition they make.
//   node web/build-site.mjs --page DIR --modules DIR --programs DIR --glyphs FILE --out DIR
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
import { iconPicture, screenPicture, rgbOf } from './pictures.mjs';

const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['page', 'modules', 'programs', 'glyphs', 'out', 'url']
      .map((name) => [name, { type: 'string' }])),
});
if (arg.url && !/^https?:\/\/[^/]+\/(.*\/)?$/.test(arg.url)) {
  throw new Error(`build-site: --url must be the site's folder, ending in /: ${arg.url}`);
}
for (const name of ['page', 'modules', 'programs', 'glyphs', 'out']) {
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

rmSync(arg.out, { recursive: true, force: true });
mkdirSync(join(arg.out, 'licenses'), { recursive: true });

const copy = (from, to) => copyFileSync(from, join(arg.out, to));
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
const screen = await firstScreen(arg.programs, CARD_PROGRAM, CARD_MOMENT);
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
const named = [fontName, ...programFiles, 'manifest.json', 'favicon.png', 'apple-touch-icon.png',
               'screen.png'].map(contentNamed);
let html = renamedIn(readFileSync(join(arg.out, 'index.html'), 'utf8'), named, 'index.html')
  .replaceAll('SITE_DESCRIPTION', escapeHtml(DESCRIPTION))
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

// The page in one file, so that its script is compiled while the page is still arriving and
// the program's files are on their way, with no request of its own to wait for. The scripts go
// in minified: smaller to send, and less for the browser to parse before the first screen.
async function page() {
  const glue = await minified(readFileSync(join(arg.programs, 'papertrove.js'), 'utf8'), false);
  const script = await minified(readFileSync(join(arg.page, 'page.js'), 'utf8'), true);
  const offline = await minified(readFileSync(join(arg.page, 'offline.js'), 'utf8'), true);
  const style = readFileSync(join(arg.page, 'page.css'), 'utf8');
  for (const [name, text] of [['glue', glue], ['script', script], ['offline', offline],
                              ['style', style]]) {
    if (/<\/(script|style)/i.test(text)) {
      throw new Error(`build-site: the ${name} would end its element`);
    }
  }
  // Replaced by functions: the texts hold `$` patterns that a replacement string would expand.
  const html = readFileSync(join(arg.page, 'index.html'), 'utf8')
    .replace('<script src="papertrove.js"></script>', () => `<script>${glue}</script>`)
    .replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${style}</style>`)
    .replace('<script type="module" src="page.js"></script>',
             () => `<script type="module">${script}</script>`)
    .replace('<script type="module" src="offline.js"></script>',
             () => `<script type="module">${offline}</script>`);
  if (/src="papertrove.js"|href="page.css"|src="page.js"|src="offline.js"/.test(html)) {
    throw new Error('build-site: index.html lacks a place the build fills');
  }
  return html;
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

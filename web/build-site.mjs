// Assembles the static site: the page with its style sheet and its scripts written into it, the
// programs' module and the font cut down to the code page's glyphs under names made from their
// contents, the licences, and a service worker that knows every file and the edition they make.
//   node web/build-site.mjs --page DIR --modules DIR --programs DIR --glyphs FILE --out DIR
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync }
  from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

const { values: arg } = parseArgs({
  options: Object.fromEntries(
    ['page', 'modules', 'programs', 'glyphs', 'out'].map((name) => [name, { type: 'string' }])),
});
for (const name of ['page', 'modules', 'programs', 'glyphs', 'out']) {
  if (!arg[name]) throw new Error(`build-site: --${name} is missing`);
}

// Both programs, in one module; its glue code goes into the page.
const programFiles = ['papertrove.wasm'];
const fontName = 'dejavu-sans-mono-cp437.woff2';

rmSync(arg.out, { recursive: true, force: true });
mkdirSync(join(arg.out, 'licenses'), { recursive: true });

const copy = (from, to) => copyFileSync(from, join(arg.out, to));
writeFileSync(join(arg.out, 'index.html'), page());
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

// Every file the page loads is named after its contents, and the page names them so: an old
// page and a new file (or the other way round) never meet, however long a browser or a server
// keeps either, and a file that did not change is not fetched again.
const named = [fontName, ...programFiles].map(contentNamed);
let html = readFileSync(join(arg.out, 'index.html'), 'utf8');
for (const [file, name] of named) {
  const plain = new RegExp(`(?<![\\w.-])${file.replace(/\./g, '\\.')}(?![\\w.-])`, 'g');
  if (!plain.test(html)) throw new Error(`build-site: index.html does not name ${file}`);
  html = html.replace(plain, name);
}
// The edition: the page and the names of its files, which hold theirs. The page carries it, so
// that the service worker can tell its own edition's page from another.
if (!html.includes('SITE_EDITION')) throw new Error('build-site: index.html has no edition mark');
const edition = createHash('sha256').update(html).update(named.flat().join('\n')).digest('hex')
  .slice(0, 16);
html = withPolicy(html.replace('SITE_EDITION', edition));
writeFileSync(join(arg.out, 'index.html'), html);
const worker = readFileSync(join(arg.page, 'sw.js'), 'utf8')
  .replace('SITE_FILES', JSON.stringify(named.map(([, name]) => name)))
  .replace('SITE_EDITION', JSON.stringify(edition));
writeFileSync(join(arg.out, 'sw.js'), worker);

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
// the program's files are on their way, with no request of its own to wait for.
function page() {
  const glue = `\n${readFileSync(join(arg.programs, 'papertrove.js'), 'utf8')}`;
  const script = `\n${readFileSync(join(arg.page, 'page.js'), 'utf8')}`;
  const offline = `\n${readFileSync(join(arg.page, 'offline.js'), 'utf8')}`;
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

// Assembles the static site: the page with its style sheet and its script written into it, the
// programs' module, the font cut down to the code page's glyphs, the licences, and a service
// worker that knows every file.
//   node web/build-site.mjs --page DIR --modules DIR --programs DIR --glyphs FILE --out DIR
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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

// The service worker caches every file under a name made from their contents, so that a new
// build replaces the old copy and an unchanged one is not fetched again.
const files = ['index.html', fontName, ...programFiles];
const hash = createHash('sha256');
for (const file of files) hash.update(file).update(readFileSync(join(arg.out, file)));
const worker = readFileSync(join(arg.page, 'sw.js'), 'utf8')
  .replace('SITE_FILES', JSON.stringify(files.filter((file) => file !== 'index.html')))
  .replace('SITE_VERSION', JSON.stringify(hash.digest('hex').slice(0, 16)));
writeFileSync(join(arg.out, 'sw.js'), worker);

// The page in one file, so that its script is compiled while the page is still arriving and
// the program's files are on their way, with no request of its own to wait for.
function page() {
  const glue = `\n${readFileSync(join(arg.programs, 'papertrove.js'), 'utf8')}`;
  const script = `\n${readFileSync(join(arg.page, 'page.js'), 'utf8')}`;
  const style = readFileSync(join(arg.page, 'page.css'), 'utf8');
  for (const [name, text] of [['glue', glue], ['script', script], ['style', style]]) {
    if (/<\/(script|style)/i.test(text)) {
      throw new Error(`build-site: the ${name} would end its element`);
    }
  }
  // Replaced by functions: the texts hold `$` patterns that a replacement string would expand.
  const html = readFileSync(join(arg.page, 'index.html'), 'utf8')
    .replace('<script src="papertrove.js"></script>', () => `<script>${glue}</script>`)
    .replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${style}</style>`)
    .replace('<script type="module" src="page.js"></script>',
             () => `<script type="module">${script}</script>`);
  if (/src="papertrove.js"|href="page.css"|src="page.js"/.test(html)) {
    throw new Error('build-site: index.html lacks a place the build fills');
  }
  // The policy lets run exactly the scripts written into the page.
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

// Draws the Windows programs' icon as the site draws the web app's, from the same glyphs: the
// text window with the magazine's name at the large sizes, and at the small ones the pilcrow of
// the page's favicon, which still reads at 16 pixels. Writes one PNG per size into OUT, for
// icoutils' icotool to put into packaging/windows/papertrove.ico:
//   node packaging/windows/icon.mjs FONT.woff2 TABLES OUT
//   icotool -c -o packaging/windows/papertrove.ico -r OUT/icon-256.png OUT/icon-{48,32,16}.png
// FONT is the site's font (build-web/site/dejavu-sans-mono-cp437.*.woff2), TABLES the page's
// tables program (build-web/qav_page_tables.js), whose palette the pictures are drawn in;
// tools/release draws the icon again and fails when the committed one is not what this gives.
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { iconPicture, usePalette } from '../../web/pictures.mjs';

const [fontFile, tablesFile, out] = process.argv.slice(2);
if (!fontFile || !tablesFile || !out) throw new Error('usage: node icon.mjs FONT.woff2 TABLES OUT');
usePalette(JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', tablesFile],
                                   { encoding: 'utf8' })).palette);
const here = dirname(fileURLToPath(import.meta.url));
// Debian's Python, which has fontTools (python3-fonttools), before another on PATH.
const python = process.env.QAV_FONT_PYTHON ?? (existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3');
const font = JSON.parse(execFileSync(python, [join(here, '../../web/glyph_outlines.py'), fontFile],
                                     { encoding: 'utf8', maxBuffer: 64 << 20 }));
// The same rows as the web app's icon (web/build-site.mjs).
const WINDOW = [[['\u2554\u2550\u2550\u2550\u2557', 0x1f]],
                [['\u2551', 0x1f], ['QAV', 0x1e], ['\u2551', 0x1f]],
                [['\u255a\u2550\u2550\u2550\u255d', 0x1f]]];
const PILCROW = [[['\u00b6', 0x1e]]];
for (const [size, lines, share] of [[256, WINDOW, 0.9], [48, WINDOW, 0.9], [32, PILCROW, 0.78],
                                    [16, PILCROW, 0.78]]) {
  writeFileSync(join(out, `icon-${size}.png`), iconPicture(font, lines, { size, share }).png());
}

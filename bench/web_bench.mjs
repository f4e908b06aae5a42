// The web edition in headless Chromium: time to the first screen beside two yardsticks, bytes
// on the wire, key to frame, and what runs while the page waits. Figures are printed, never
// asserted.
//   node bench/web_bench.mjs          (after tools/web build; RUNS=15 rounds of fresh contexts)
//   COMPARE=DIR node bench/web_bench.mjs   also the first screen of another build's site in
//                                          DIR, in the same rounds: its median and the paired
//                                          difference
//
// The yardsticks, each loaded in every round beside the page, in turn, as the machine's load
// drifts: a static page of the same first screen (the rows the program drew, as 25 rows of
// spans in the same font and style sheet, no script), which no page that computes its screen
// can beat; and the terminal emulator xterm.js alone, writing the same screen in a bare page.
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync }
  from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants as zlib, gzipSync } from 'node:zlib';

import { launchBrowser, quiet, site } from '../tests/web/support.mjs';
import { serve } from '../web/serve.mjs';

const RUNS = Number(process.env.RUNS ?? 15);
const KEYS = 60;
const IDLE_MS = 5000;
const FONT_FAMILY = 'DejaVu Sans Mono CP437';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const quantile = (values, q) => [...values].sort((a, b) => a - b)[
  Math.min(values.length - 1, Math.floor(q * values.length))];
const ms = (v) => `${v.toFixed(v < 10 ? 2 : 1)} ms`;
const kb = (v) => `${(v / 1024).toFixed(1)} KB`;

// Every answer the server sends in full (not the ones that say the asker has it already), and
// the bytes its connections carried, headers and all.
const served = [];
const server = await serve(site, 0);
server.on('request', (request, response) => response.on('finish', () => {
  if (response.statusCode === 200) served.push(new URL(request.url, 'http://x').pathname);
}));
const sockets = new Set();
server.on('connection', (socket) => sockets.add(socket));
const wireBytes = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
// The font under the name the site build gave it (its contents' hash).
const FONT_FILE = readdirSync(site).find((name) => /^dejavu-sans-mono-cp437\b.*\.woff2$/.test(name));
const browser = await launchBrowser();

// The same probe in every page: once the screen is in the document (the page's first screen,
// the emulator's write, or the static page parsed), the first animation frame at whose start
// its font is loaded: the frame in which the screen is painted in its font. Told on the
// console, so that no waiting script of the benchmark's runs in the page while it starts. (A
// promise of the font's loading is not waited for: its settling is a task of its own, which
// can come after the page's next tasks and so name a later frame than the one painted.)
const paintProbe = (family) => {
  let seen = false;
  const font = `16px "${family}"`;
  const inDocument = () => {
    if (seen) return;
    seen = true;
    window.benchInDocument = performance.now();
    document.fonts.load(font);
    const frame = () => {
      if (!document.fonts.check(font)) {
        requestAnimationFrame(frame);
        return;
      }
      window.benchPainted = performance.now();
      console.log('bench: painted');
    };
    requestAnimationFrame(frame);
  };
  // The page's first screen: its copy from the site build, or the program's first frame
  // (builds without the copy tell only the frame).
  addEventListener('qav-screen', inDocument, { once: true });
  addEventListener('qav-frame', inDocument, { once: true });
  document.addEventListener('DOMContentLoaded', () => {
    if (document.documentElement.hasAttribute('data-static')) inDocument();
  });
};

async function fresh(address) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
  const page = await context.newPage();
  await page.addInitScript(paintProbe, FONT_FAMILY);
  const painted = page.waitForEvent('console', {
    predicate: (message) => message.text() === 'bench: painted', timeout: 10_000 });
  await page.goto(address, { waitUntil: 'commit' });
  await painted;
  return { context, page };
}

// When the first screen was painted and, for a page that runs a program, when the program
// drew its first frame, from which on it takes keys.
async function paintTime(address, program) {
  const { context, page } = await fresh(address);
  if (program) {
    await page.waitForFunction(() => performance.getEntriesByName('qav-first-frame').length > 0,
                               null, { timeout: 10_000 });
  }
  // The browser's own first contentful paint, as presented.
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length,
                             null, { timeout: 10_000 });
  const t = await page.evaluate(() => ({
    painted: window.benchPainted,
    contentful: performance.getEntriesByName('first-contentful-paint')[0].startTime,
    ready: performance.getEntriesByName('qav-first-frame')[0]?.startTime,
  }));
  await context.close();
  return t;
}

const brotli = (body) => brotliCompressSync(body, {
  params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: body.length } });

function bytesOf(paths, root = site) {
  const sum = { raw: 0, gzip: 0, brotli: 0 };
  for (const path of paths) {
    const body = readFileSync(join(root, path.endsWith('/') ? `${path}index.html` : path));
    sum.raw += body.length;
    sum.gzip += gzipSync(body, { level: 9 }).length;
    sum.brotli += brotli(body).length;
  }
  return sum;
}

console.log(`Web edition, headless Chromium ${browser.version()}, ${RUNS} rounds of fresh contexts`);

// The yardsticks, built from the program's own first screen as the page drew it.
const yardsticks = mkdtempSync(join(tmpdir(), 'qav-yardsticks-'));
const yardstickServer = await serve(yardsticks, 0);
const yardstickUrl = `http://127.0.0.1:${yardstickServer.address().port}/`;
{
  const { context, page } = await fresh(`${url}index.html?program=QAVLUBES`);
  await page.waitForFunction(() => performance.getEntriesByName('qav-first-frame').length > 0,
                             null, { timeout: 10_000 });
  const screen = await page.evaluate(() => ({
    rows: document.getElementById('rows').outerHTML,
    fontSize: document.getElementById('frame').style.fontSize,
    text: window.qav.rows(),
    style: [...document.querySelectorAll('style')].map((s) => s.textContent).join('\n'),
  }));
  await context.close();
  copyFileSync(join(site, FONT_FILE), join(yardsticks, FONT_FILE));
  const head = '<!doctype html><meta charset="utf-8">' +
    `<link rel="preload" href="${FONT_FILE}" as="font" type="font/woff2" crossorigin>`;
  writeFileSync(join(yardsticks, 'static.html'),
                `${head.replace('<meta', '<html data-static><meta')}<style>${screen.style}</style>` +
                `<main id="screen"><div id="frame" style="font-size: ${screen.fontSize}">` +
                `${screen.rows}</div></main>`);
  // The emulator as the page once carried it: its bundle and style sheet inside the page.
  const modules = fileURLToPath(new URL('../node_modules', import.meta.url));
  const bundle = readFileSync(join(modules, '@xterm/xterm/lib/xterm.mjs'), 'utf8');
  const exported = /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*(\/\/# sourceMappingURL=\S*\s*)?$/;
  if (!exported.test(bundle)) throw new Error('web_bench: xterm.js no longer exports Terminal last');
  const emulator = bundle.replace(exported, 'globalThis.benchTerminal = $1;\n');
  const frame = '\x1b[2J' + screen.text.map((row, i) => `\x1b[${i + 1};1H${row}`).join('');
  const start = `
await document.fonts.load('16px "${FONT_FAMILY}"');
const term = new globalThis.benchTerminal({ cols: 80, rows: 25, fontFamily: '"${FONT_FAMILY}"',
                                            fontSize: ${parseFloat(screen.fontSize)} });
term.open(document.getElementById('screen'));
term.write(${JSON.stringify(frame)}, () => dispatchEvent(new Event('qav-frame')));`;
  writeFileSync(join(yardsticks, 'xterm.html'), `${head}<style>` +
    readFileSync(join(modules, '@xterm/xterm/css/xterm.css'), 'utf8') +
    `@font-face { font-family: "${FONT_FAMILY}"; src: url(${FONT_FILE}) }</style>` +
    `<script type="module">${emulator}</script><script type="module">${start}</script>` +
    '<div id="screen"></div>');
}

// 1. First screen: the page and the two yardsticks (and another build), in every round, each
// first in turn.
{
  const other = process.env.COMPARE ? await serve(process.env.COMPARE, 0) : null;
  const contenders = [
    ['this page, QAVLUBES', `${url}index.html?program=QAVLUBES`, true],
    ['this page, QAVWORDS', `${url}index.html?program=QAVWORDS`, true],
    ['the static page of the same screen', `${yardstickUrl}static.html`, false],
    ['xterm.js alone writing it', `${yardstickUrl}xterm.html`, false],
  ];
  if (other) {
    contenders.push([`${process.env.COMPARE}, QAVLUBES`,
                     `http://127.0.0.1:${other.address().port}/index.html?program=QAVLUBES`,
                     true]);
  }
  const runs = contenders.map(() => []);
  const load = [];
  for (let round = 0; round < RUNS; ++round) {
    for (let k = 0; k < contenders.length; ++k) {
      const i = (k + round) % contenders.length;
      runs[i].push(await paintTime(contenders[i][1], contenders[i][2]));
    }
    load.push(loadavg()[0]);
  }
  const times = runs.map((r) => r.map((t) => t.painted));
  const staticTimes = times[2];
  console.log(`first screen painted, medians (load ${median(load).toFixed(2)}):`);
  contenders.forEach(([name, , program], i) => {
    const t = times[i];
    const ratio = median(t.map((v, r) => v / staticTimes[r]));
    const fcp = runs[i].map((r) => r.contentful);
    const fcpRatio = median(fcp.map((v, r) => v / runs[2][r].contentful));
    const ready = `; first contentful paint ${ms(median(fcp))}, ${fcpRatio.toFixed(2)} x` +
                  (program ? `; the program's first frame (keys taken) at ` +
                            `${ms(median(runs[i].map((r) => r.ready)))}` : '');
    console.log(`  ${name}: ${ms(median(t))} (min ${ms(Math.min(...t))}, max ` +
                `${ms(Math.max(...t))}), ${ratio.toFixed(2)} x the static page, paired${ready}`);
  });
  if (other) {
    const last = times.length - 1;
    console.log(`  this page less ${process.env.COMPARE}, paired: ` +
                `${ms(median(times[0].map((v, r) => v - times[last][r])))}`);
    other.closeAllConnections();
    other.close();
  }
}

// 2. Bytes: the files of a first visit (the offline copy included), as served and as they
// would go compressed; and the same for the yardsticks' pages.
{
  served.length = 0;
  const wireBefore = wireBytes();
  const { context, page } = await fresh(url);
  const first = bytesOf(served);
  const firstFiles = served.length;
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  const all = bytesOf(served);
  const line = (b) => `${kb(b.raw)} as files, ${kb(b.gzip)} gzipped, ${kb(b.brotli)} with brotli`;
  console.log(`bytes to the first screen (QAVLUBES): ${firstFiles} files, ${line(first)}`);
  console.log(`bytes of the first visit with the offline copy: ${served.length} answers, ` +
              `${line(all)}`);
  const files = [...new Set(served)].map((path) => [path, bytesOf([path])]);
  console.log(`  per file: ${files.map(([p, b]) => `${p} ${kb(b.raw)} / ${kb(b.gzip)} gz / ` +
                                                   `${kb(b.brotli)} br`).join(', ')}`);
  const wire = wireBytes() - wireBefore;
  await context.close();
  console.log(`  on the wire from web/serve.mjs: ${kb(wire)}, headers included`);
  console.log(`yardsticks' pages: static ${line(bytesOf(['static.html', FONT_FILE], yardsticks))}; ` +
              `xterm.js ${line(bytesOf(['xterm.html', FONT_FILE], yardsticks))}`);
}
yardstickServer.closeAllConnections();
yardstickServer.close();
rmSync(yardsticks, { recursive: true });

// 3. Key to frame: digits and Backspace in the entry line, each an echo of its own, to the
// frame drawn into the rows: from the key event's time stamp (when the browser took the key),
// and from the moment the page's first listener has it.
{
  const { context, page } = await fresh(`${url}index.html?program=QAVWORDS`);
  await quiet(page);
  await page.evaluate(() => {
    window.benchKeyTimes = [];
    let stamp = 0;
    let heard = 0;
    addEventListener('keydown', (e) => {
      stamp = e.timeStamp;
      heard = performance.now();
    }, { capture: true });
    addEventListener('qav-frame', () => {
      const now = performance.now();
      if (stamp) window.benchKeyTimes.push([now - stamp, now - heard]);
      stamp = 0;
    });
  });
  for (let i = 0; i < KEYS; ++i) {
    await page.keyboard.press(i % 2 ? 'Backspace' : '7');
    await quiet(page, 40);
  }
  const times = await page.evaluate(() => window.benchKeyTimes);
  const fromStamp = times.map(([a]) => a);
  const fromPage = times.map(([, b]) => b);
  console.log(`key to frame: ${times.length} keys; from the event's time stamp median ` +
              `${ms(median(fromStamp))}, 90% ${ms(quantile(fromStamp, 0.9))}, max ` +
              `${ms(Math.max(...fromStamp))}; from the page's first listener median ` +
              `${ms(median(fromPage))}, 90% ${ms(quantile(fromPage, 0.9))}`);

  // 4. Waiting: processor time, callbacks, style and layout while the menu waits for a key
  // with its cursor blinking.
  await page.evaluate(() => {
    window.benchCallbacks = 0;
    for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
      const original = window[name];
      window[name] = (callback, ...rest) => original((...a) => {
        ++window.benchCallbacks;
        return callback(...a);
      }, ...rest);
    }
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries(
    (await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metrics();
  await page.waitForTimeout(IDLE_MS);
  const afterIdle = await metrics();
  const callbacks = await page.evaluate(() => window.benchCallbacks);
  const blinking = await page.evaluate(() => document.getElementById('cursor')?.getAnimations()
    .filter((a) => a.playState === 'running').length ?? 0);
  const task = (afterIdle.TaskDuration - before.TaskDuration) * 1000;
  const script = (afterIdle.ScriptDuration - before.ScriptDuration) * 1000;
  console.log(`waiting ${IDLE_MS / 1000} s on the menu: ${ms(task)} of tasks, ${ms(script)} of ` +
              `script, ${callbacks} timer or animation callbacks, ` +
              `${afterIdle.RecalcStyleCount - before.RecalcStyleCount} style recalculations, ` +
              `${afterIdle.LayoutCount - before.LayoutCount} layouts; cursor blinking: ` +
              `${blinking ? 'yes' : 'no'}`);
  await context.close();
}

await browser.close();
server.closeAllConnections();
server.close();

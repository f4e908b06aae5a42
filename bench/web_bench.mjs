// The web edition in headless Chromium: time to the first screen, bytes transferred, key to
// frame, and what runs while the page waits. Figures are printed, never asserted.
//   node bench/web_bench.mjs          (after tools/web build; RUNS=10 fresh contexts)
//   COMPARE=DIR node bench/web_bench.mjs   also the first screen of another build's site in
//                                          DIR, loaded in turn with this one, as the machine's
//                                          load drifts: both medians and the paired difference
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser, quiet, site } from '../tests/web/support.mjs';
import { emulatorStyle, inlineEmulator } from '../web/inline-emulator.mjs';
import { serve } from '../web/serve.mjs';

const RUNS = Number(process.env.RUNS ?? 10);
const KEYS = 60;
const IDLE_MS = 5000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const quantile = (values, q) => [...values].sort((a, b) => a - b)[
  Math.min(values.length - 1, Math.floor(q * values.length))];
const ms = (v) => `${v.toFixed(1)} ms`;
const kb = (v) => `${(v / 1024).toFixed(1)} KB`;

// Every file the server sends in full (not the answers that the asker has it already), so that
// the bytes are what really went over the wire.
const served = [];
const server = await serve(site, 0);
server.on('request', (request, response) => response.on('finish', () => {
  if (response.statusCode === 200) served.push(new URL(request.url, 'http://x').pathname);
}));
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser();

// The first frame as the terminal has taken it in, and the next animation frame (painted),
// told on the console: waiting with waitForFunction would put Playwright's own script into the
// page while it starts, on the thread whose time is measured.
const firstFrameProbe = () => {
  addEventListener('qav-frame', () => {
    window.benchFirstFrame = performance.now();
    requestAnimationFrame(() => {
      window.benchPainted = performance.now();
      console.log('bench: painted');
    });
  }, { once: true });
};

async function fresh(query = '', base = url) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
  const page = await context.newPage();
  await page.addInitScript(firstFrameProbe);
  const painted = page.waitForEvent('console', {
    predicate: (message) => message.text() === 'bench: painted', timeout: 10_000 });
  await page.goto(base + query, { waitUntil: 'commit' });
  await painted;
  return { context, page };
}

function bytesOf(paths) {
  let raw = 0;
  let gzipped = 0;
  for (const path of paths) {
    const file = join(site, path.endsWith('/') ? `${path}index.html` : path);
    const body = readFileSync(file);
    raw += body.length;
    gzipped += gzipSync(body, { level: 9 }).length;
  }
  return { raw, gzipped };
}

console.log(`Web edition, headless Chromium ${browser.version()}, ${RUNS} fresh contexts`);

// 1. Navigation to the first screen, and the page's own marks on the way there.
const MARKS = ['qav-terminal-open', 'qav-program-output'];
for (const program of ['QAVLUBES', 'QAVWORDS']) {
  const parsed = [];
  const painted = [];
  const marks = Object.fromEntries(MARKS.map((name) => [name, []]));
  for (let i = 0; i < RUNS; ++i) {
    const { context, page } = await fresh(`index.html?program=${program}`);
    const [f, p, at] = await page.evaluate((names) => [
      window.benchFirstFrame, window.benchPainted,
      names.map((name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN)], MARKS);
    parsed.push(f);
    painted.push(p);
    MARKS.forEach((name, k) => marks[name].push(at[k]));
    await context.close();
  }
  console.log(`first screen ${program}: median ${ms(median(parsed))} to the frame in the ` +
              `terminal, ${ms(median(painted))} painted (min ${ms(Math.min(...painted))}, ` +
              `max ${ms(Math.max(...painted))}); terminal open at ` +
              `${ms(median(marks['qav-terminal-open']))}, the program's first output at ` +
              `${ms(median(marks['qav-program-output']))}`);
}

// The same first screens, this build's and another's taken in turn: the figures above move
// with the load of the machine, a difference taken round by round much less.
if (process.env.COMPARE) {
  const other = await serve(process.env.COMPARE, 0);
  const otherUrl = `http://127.0.0.1:${other.address().port}/`;
  const paint = async (query, base) => {
    const { context, page } = await fresh(query, base);
    const p = await page.evaluate(() => window.benchPainted);
    await context.close();
    return p;
  };
  for (const program of ['QAVLUBES', 'QAVWORDS']) {
    const here = [];
    const there = [];
    const load = [];
    for (let i = 0; i < RUNS; ++i) {
      const query = `index.html?program=${program}`;
      // Each first in turn, so that neither always meets the browser just after the other.
      if (i % 2) there.push(await paint(query, otherUrl));
      here.push(await paint(query, url));
      if (!(i % 2)) there.push(await paint(query, otherUrl));
      load.push(loadavg()[0]);
    }
    console.log(`first screen ${program} painted, in turn: this build ${ms(median(here))}, ` +
                `${process.env.COMPARE} ${ms(median(there))}, paired difference ` +
                `${ms(median(here.map((v, k) => v - there[k])))} (load ${median(load).toFixed(2)})`);
  }
  other.closeAllConnections();
  other.close();
}

// The yardstick: the terminal emulator alone, in a bare page that writes a screen of the same
// text as soon as it can, with the same font. No page can show its first screen sooner.
{
  const { context, page } = await fresh();
  const rows = await page.evaluate(() => window.qav.rows());
  await context.close();
  // Built as the page is: the emulator and its style sheet inside it, the font preloaded.
  const bare = mkdtempSync(join(tmpdir(), 'qav-floor-'));
  const font = 'dejavu-sans-mono-cp437.woff2';
  copyFileSync(join(site, font), join(bare, font));
  const modules = fileURLToPath(new URL('../node_modules', import.meta.url));
  const frame = '\x1b[2J' + rows.map((row, i) => `\x1b[${i + 1};1H${row}`).join('');
  const floor = `
await document.fonts.load('16px F');
const { Terminal } = globalThis.qavEmulator;
const term = new Terminal({ cols: 80, rows: 25, fontFamily: 'F', fontSize: 21 });
term.open(document.getElementById('screen'));
term.write(${JSON.stringify(frame)}, () => dispatchEvent(new Event('qav-frame')));`;
  writeFileSync(join(bare, 'index.html'), '<!doctype html><meta charset="utf-8">' +
    `<link rel="preload" href="${font}" as="font" type="font/woff2" crossorigin>` +
    `<style>${emulatorStyle(modules)}@font-face { font-family: F; src: url(${font}) }</style>` +
    `<script type="module">${inlineEmulator(modules)}</script>` +
    `<script type="module">${floor}</script><div id="screen"></div>`);
  const bareServer = await serve(bare, 0);
  const parsed = [];
  const painted = [];
  for (let i = 0; i < RUNS; ++i) {
    const bareUrl = `http://127.0.0.1:${bareServer.address().port}/`;
    const { context: c, page: p } = await fresh('', bareUrl);
    const [f, q] = await p.evaluate(() => [window.benchFirstFrame, window.benchPainted]);
    parsed.push(f);
    painted.push(q);
    await c.close();
  }
  bareServer.closeAllConnections();
  bareServer.close();
  rmSync(bare, { recursive: true });
  console.log(`first screen of the terminal emulator alone: median ${ms(median(parsed))} to the ` +
              `frame in the terminal, ${ms(median(painted))} painted`);
}

// 2. Bytes: up to the first screen, then with the offline copy the service worker makes.
{
  served.length = 0;
  const { context, page } = await fresh();
  const first = bytesOf(served);
  const firstFiles = served.length;
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  const all = bytesOf(served);
  console.log(`bytes to the first screen (QAVLUBES): ${firstFiles} files, ${kb(first.raw)}, ` +
              `${kb(first.gzipped)} gzipped`);
  console.log(`bytes of the first visit with the offline copy: ${served.length} files, ` +
              `${kb(all.raw)}, ${kb(all.gzipped)} gzipped`);
  const files = [...new Set(served)].map((path) => [path, bytesOf([path]).gzipped]);
  console.log(`  gzipped: ${files.map(([p, n]) => `${p} ${kb(n)}`).join(', ')}`);
  await context.close();
}

// 3. Key to frame: digits and Backspace in the entry line, each an echo of its own.
{
  const { context, page } = await fresh('index.html?program=QAVWORDS');
  await quiet(page);
  await page.evaluate(() => {
    window.benchKeyTimes = [];
    let down = 0;
    addEventListener('keydown', (e) => { down = e.timeStamp; }, { capture: true });
    addEventListener('qav-frame', () => {
      if (down) window.benchKeyTimes.push(performance.now() - down);
      down = 0;
    });
  });
  for (let i = 0; i < KEYS; ++i) {
    await page.keyboard.press(i % 2 ? 'Backspace' : '7');
    await quiet(page, 40);
  }
  const times = await page.evaluate(() => window.benchKeyTimes);
  console.log(`key to frame: ${times.length} keys, median ${ms(median(times))}, ` +
              `90% ${ms(quantile(times, 0.9))}, max ${ms(Math.max(...times))}`);

  // 4. Waiting: processor time and callbacks while the menu waits for a key.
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
  const task = (afterIdle.TaskDuration - before.TaskDuration) * 1000;
  const script = (afterIdle.ScriptDuration - before.ScriptDuration) * 1000;
  console.log(`waiting ${IDLE_MS / 1000} s on the menu: ${ms(task)} of tasks, ${ms(script)} of ` +
              `script, ${callbacks} timer or animation callbacks`);
  await context.close();
}

await browser.close();
server.closeAllConnections();
server.close();

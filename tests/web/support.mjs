// What the browser tests share: the site on a loopback server, Chromium, a page with its
// faults recorded, waits that always end, and the same program in the pseudo-terminal.
import { execFile } from 'node:child_process';
import { accessSync, constants, existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../../web/serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
export const site = process.env.QAV_WEB_SITE ?? join(root, 'build-web/site');
const nativeBuild = process.env.QAV_NATIVE_BUILD ?? join(root, 'build');

// Users' browsers live in different places: CHROMIUM names one, else the first on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set CHROMIUM');
}

// `promise`, or a failure naming what was waited for once `ms` have passed: a page whose thread
// is stuck answers no evaluate and no key press, and those have no time limit of their own.
export function within(promise, ms, what) {
  let timer;
  const limit = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

export function launchBrowser() {
  return chromium.launch(launchOptions());
}

// Also for a browser with a profile of its own (chromium.launchPersistentContext).
export function launchOptions() {
  return {
    executablePath: chromiumPath(),
    // Nothing reaches out: no background services, no QUIC probes.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    // The sandbox cannot run as root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    timeout: 30_000,
  };
}

export async function startSite() {
  if (!existsSync(join(site, 'index.html'))) {
    throw new Error(`no site in ${site}: build it with tools/web build`);
  }
  const server = await within(serve(site, 0), 10_000, 'the site server starting');
  // Every request, and the paths of those answered in full (not with 304). The browser's
  // checks for a new service worker are counted apart: they come from the browser itself, past
  // the offline switch of a test's context.
  const served = { requests: 0, full: [], workerChecks: 0 };
  server.on('request', (request, response) => {
    if (request.headers['service-worker'] === 'script') {
      ++served.workerChecks;
    } else {
      ++served.requests;
    }
    response.on('finish', () => {
      if (response.statusCode === 200) served.full.push(new URL(request.url, 'http://x').pathname);
    });
  });
  return {
    served,
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.closeAllConnections();
      return within(new Promise((done) => server.close(done)), 10_000, 'the site server closing');
    },
  };
}

// A browser and the site for a whole suite, opened before its tests and closed after them; the
// returned object holds them once they are there.
export function browserAndSite() {
  const shared = {};
  before(async () => {
    [shared.browser, shared.site] = await Promise.all([launchBrowser(), startSite()]);
  }, { timeout: 60_000 });
  after(async () => {
    await within(shared.browser?.close() ?? Promise.resolve(), 30_000, 'Chromium closing');
    await shared.site?.close();
  }, { timeout: 60_000 });
  return shared;
}

// A fresh context and page; every fault is recorded: page errors, console errors, failed
// requests and requests that leave the site.
export async function openPage(browser, url, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 720 },
                                             ...contextOptions });
  context.setDefaultTimeout(10_000);
  const page = await context.newPage();
  const faults = [];
  const origin = new URL(url).origin;
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && faults.push(`console: ${m.text()}`));
  page.on('requestfailed', (r) => faults.push(`request failed: ${r.url()}`));
  context.on('request', (r) => {
    const to = r.url();
    if (!to.startsWith(origin) && !to.startsWith('data:')) faults.push(`left the site: ${to}`);
  });
  return { context, page, faults };
}

export async function gotoProgram(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.qav?.rows().some((row) => row.trim() !== ''))
    .catch((e) => { throw new Error(`the program's first screen at ${url}: ${e.message}`); });
  await quiet(page);
}

// Until no frame has come for `ms`; fails when the screen keeps changing past `limit`, or when
// the page does not answer at all.
export function quiet(page, ms = 150, limit = 5000) {
  return within(page.evaluate(([ms, limit]) => new Promise((done, fail) => {
    let timer = 0;
    const end = (result) => {
      clearTimeout(timer);
      clearTimeout(bound);
      removeEventListener('qav-frame', restart);
      result();
    };
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => end(done), ms);
    };
    const bound = setTimeout(() => end(() => fail(new Error(
      `the screen kept changing: no ${ms} ms without a frame within ${limit} ms`))), limit);
    addEventListener('qav-frame', restart);
    restart();
  }), [ms, limit]), limit + 5000, `a quiet screen (${ms} ms without a frame)`);
}

// The bytes a terminal sends for the browser's keys; characters stand for themselves. The
// buttons of the page's bar send what the keys they stand for send.
const TERMINAL_BYTES = {
  Enter: '\r', Tab: '\t', Backspace: '\x7f', Escape: '\x1b',
  ArrowLeft: '\x1b[D', ArrowRight: '\x1b[C', Home: '\x1b[H', End: '\x1b[F',
  Insert: '\x1b[2~', Delete: '\x1b[3~', F1: '\x1bOP', F4: '\x1bOS', F10: '\x1b[21~',
  'Control+ArrowLeft': '\x1b[1;5D', 'Control+ArrowRight': '\x1b[1;5C', 'Control+End': '\x1b[1;5F',
  'button:labels': '\x14', 'button:break': '\x03',
};

export function terminalBytes(key) {
  if (key.length === 1) return key;
  if (!(key in TERMINAL_BYTES)) throw new Error(`no terminal bytes for ${key}`);
  return TERMINAL_BYTES[key];
}

export async function pressKeys(page, keys) {
  for (const key of keys) {
    if (key.startsWith('sleep:')) {
      await page.waitForTimeout(Number(key.slice(6)));
      continue;
    }
    if (key.startsWith('button:')) {
      await page.click(`#${key.slice(7)}`);
    } else {
      await within(page.keyboard.press(key), 10_000, `the page taking the key ${key}`);
    }
    await quiet(page);
  }
}

// The same keys through the native program in the pseudo-terminal: its 25 rows and how it
// stands ('running' or 'exit N'). A 'sleep:MS' step lets time pass on both sides.
export function nativeScreen(program, keys) {
  const helper = join(nativeBuild, 'tests/qav_native_screen');
  const steps = keys.map((key) => key.startsWith('sleep:') ? key : `keys:${terminalBytes(key)}`);
  return new Promise((done, fail) => {
    const limit = 60_000;
    const options = { timeout: limit, killSignal: 'SIGKILL' };
    execFile(helper, [join(nativeBuild, program), ...steps], options,
             (error, stdout, stderr) => {
               if (error?.killed) {
                 return fail(new Error(`${program} in the pseudo-terminal: the keys ` +
                                       `${keys.join(' ')} took over ${limit} ms\n${stderr}`));
               }
               if (error) return fail(new Error(`${helper}: ${error.message}\n${stderr}`));
               const lines = stdout.split('\n');
               done({ rows: lines.slice(0, 25), state: lines[25] });
             });
  });
}

// The clock differs between two runs; everything else must not.
export function comparable(rows) {
  return rows.map((row) => row.trimEnd()
    .replace(/\d\d:\d\d:\d\d/g, 'hh:mm:ss')
    .replace(/\d\d-\d\d-\d{4}/g, 'mm-dd-yyyy'));
}

// The colour of the centre pixel of a screen cell (1-based), as #rrggbb from a screenshot.
export async function cellColour(page, row, column) {
  const box = await page.locator('#rows').boundingBox();
  const x = Math.floor(box.x + (column - 0.5) * box.width / 80);
  const y = Math.floor(box.y + (row - 0.5) * box.height / 25);
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  const [r, g, b] = firstPixel(png);
  return `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}

// The first pixel of an 8-bit RGB or RGBA PNG.
function firstPixel(png) {
  let offset = 8;
  let colourType = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6)) throw new Error('unexpected PNG');
      colourType = body[9];
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  // Every filter type leaves the first pixel of the first line as it is: its neighbours to
  // the left and above count as zero.
  if (raw[0] > 4) throw new Error('unexpected PNG filter');
  const bytes = colourType === 6 ? 4 : 3;
  return [...raw.subarray(1, 1 + bytes)].slice(0, 3);
}

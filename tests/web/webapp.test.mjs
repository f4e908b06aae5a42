// The page as a web app: installable from any folder of a host, with its icons and shortcuts,
// described for search and link cards with a picture of the program's own first screen, whole
// on an upright phone, and held to Lighthouse behind nginx.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromium } from 'playwright-core';

import { CATEGORIES, failedAudits, reportLines, runLighthouse } from './lighthouse.mjs';
import { decodePng } from './png.mjs';
import { SERVERS } from './servers.mjs';
import { gotoProgram, launchBrowser, launchOptions, openPage, site, within } from './support.mjs';

// A folder two levels down, as a host may put the site.
const FOLDER = 'magazine/papertrove/';

let work;
before(() => { work = mkdtempSync(join(tmpdir(), 'qav-webapp-')); });
after(() => work && rmSync(work, { recursive: true, force: true }));

// The site in FOLDER on one of the servers; the result's `base` is the site's address.
async function hosted(name, options) {
  const scratch = mkdtempSync(join(work, `${name}-`));
  const www = join(scratch, 'www');
  mkdirSync(join(www, FOLDER), { recursive: true });
  cpSync(site, join(www, FOLDER), { recursive: true });
  const server = await SERVERS[name](www, scratch, options);
  return { ...server, base: `${server.url}${FOLDER}` };
}

async function fetchBytes(url) {
  const response = await fetch(url);
  assert.equal(response.status, 200, url);
  return { type: response.headers.get('content-type'),
           bytes: Buffer.from(await response.arrayBuffer()) };
}

// The content of the page's <meta name|property=...> and the href of its <link rel=...>.
function headOf(html) {
  const attribute = (tag, name) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];
  const meta = {};
  const links = {};
  for (const [tag] of html.matchAll(/<(meta|link)\s[^>]*>/g)) {
    const key = attribute(tag, 'name') ?? attribute(tag, 'property');
    if (tag.startsWith('<meta') && key) meta[key] = attribute(tag, 'content');
    if (tag.startsWith('<link')) links[attribute(tag, 'rel')] = attribute(tag, 'href');
  }
  return { meta, links, lang: /<html\s[^>]*lang="([^"]+)"/.exec(html)?.[1] };
}

const pixel = ({ rgb, width }, x, y) => [...rgb.subarray((y * width + x) * 3,
                                                         (y * width + x) * 3 + 3)];
const same = (a, b) => a.every((v, i) => v === b[i]);

describe('the web app', () => {
  let browser;
  let host;
  before(async () => {
    [browser, host] = await Promise.all([launchBrowser(), hosted('ours')]);
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('names its manifest, icons and shortcuts so that they work from any folder', async () => {
    const html = (await fetchBytes(host.base)).bytes.toString('utf8');
    const { links, meta } = headOf(html);
    const manifestUrl = new URL(links.manifest, host.base);
    const manifest = JSON.parse((await fetchBytes(manifestUrl)).bytes);
    assert.equal(manifest.name, "QAV's Papertrove");
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, manifest.short_name);
    assert.ok(manifest.description.length > 40, manifest.description);
    assert.equal(manifest.display, 'standalone');
    assert.equal(new URL(manifest.start_url, manifestUrl).href, host.base);
    assert.equal(new URL(manifest.scope, manifestUrl).href, host.base);
    assert.equal(manifest.theme_color, meta['theme-color']);
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);

    // Each icon is a PNG of the size it claims; the maskable one keeps its drawing inside the
    // circle of four fifths of the side that every mask leaves.
    const purposes = new Set();
    for (const icon of manifest.icons) {
      const { type, bytes } = await fetchBytes(new URL(icon.src, manifestUrl));
      assert.equal(type, 'image/png', icon.src);
      const picture = decodePng(bytes);
      assert.equal(`${picture.width}x${picture.height}`, icon.sizes, icon.src);
      purposes.add(`${icon.purpose} ${icon.sizes}`);
      if (icon.purpose === 'maskable') {
        const corner = pixel(picture, 0, 0);
        const r = picture.width / 2;
        for (let y = 0; y < picture.height; ++y) {
          for (let x = 0; x < picture.width; ++x) {
            if (Math.hypot(x + 0.5 - r, y + 0.5 - r) > 0.8 * r) {
              assert.ok(same(pixel(picture, x, y), corner), `${icon.src}: drawn at ${x},${y}`);
            }
          }
        }
        assert.ok(picture.rgb.some((v, i) => v !== corner[i % 3]), `${icon.src} is drawn`);
      }
    }
    assert.deepEqual([...purposes].sort(), ['any 192x192', 'any 512x512', 'maskable 512x512']);

    // The shortcuts open their programs.
    assert.deepEqual(manifest.shortcuts.map((s) => s.name), ['QAVLUBES', 'QAVWORDS']);
    const { context, page, faults } = await openPage(browser, host.base);
    try {
      for (const shortcut of manifest.shortcuts) {
        const url = new URL(shortcut.url, manifestUrl).href;
        assert.ok(url.startsWith(host.base), url);
        await gotoProgram(page, url);
        assert.equal(await page.evaluate(() => window.qav.program), shortcut.name);
      }
      // The offline copy holds the manifest and every icon.
      await page.evaluate(() => navigator.serviceWorker.ready);
      const files = [manifestUrl.href, links.icon && new URL(links.icon, host.base).href,
                     ...manifest.icons.map((icon) => new URL(icon.src, manifestUrl).href)];
      const cached = await page.evaluate((urls) => Promise.all(
        urls.map(async (url) => Boolean(await caches.match(url)))), files);
      assert.deepEqual(cached, files.map(() => true), files.join(' '));
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('describes itself for search and link cards with the program\'s first screen', async () => {
    const html = (await fetchBytes(host.base)).bytes.toString('utf8');
    const { meta, links, lang } = headOf(html);
    assert.equal(lang, 'en');
    // Search results show about 150 characters.
    assert.ok(meta.description?.length >= 50 && meta.description.length <= 160, meta.description);
    assert.match(meta['theme-color'], /^#[0-9a-f]{6}$/);
    assert.equal(meta['og:title'], "QAV's Papertrove");
    assert.equal(meta['og:description'], meta.description);
    assert.equal(meta['twitter:card'], 'summary_large_image');
    assert.equal(meta['twitter:image'], meta['og:image']);
    assert.ok(meta['og:image:alt']?.includes('Welcome to QAV&#39;s Papertrove'),
              meta['og:image:alt']);
    const favicon = await fetchBytes(new URL(links.icon, host.base));
    assert.equal(favicon.type, 'image/png');
    assert.equal(decodePng(favicon.bytes).width, 32);
    assert.ok(links['apple-touch-icon']);

    const card = decodePng((await fetchBytes(new URL(meta['og:image'], host.base))).bytes);
    assert.deepEqual([card.width, card.height], [1200, 630]);
    assert.deepEqual([meta['og:image:width'], meta['og:image:height']], ['1200', '630']);
    // Its screen: the box of pixels not in the margin's colour, 80 x 25 cells; a cell has ink
    // where the page's first screen has a character other than a blank.
    const margin = pixel(card, 0, 0);
    const inScreen = [];
    for (let y = 0; y < card.height; ++y) {
      for (let x = 0; x < card.width; ++x) {
        if (!same(pixel(card, x, y), margin)) inScreen.push([x, y]);
      }
    }
    const box = inScreen.reduce((b, [x, y]) => ({
      left: Math.min(b.left, x), top: Math.min(b.top, y), right: Math.max(b.right, x + 1),
      bottom: Math.max(b.bottom, y + 1) }), { left: Infinity, top: Infinity, right: 0, bottom: 0 });
    Object.assign(box, { x: box.left, y: box.top, width: box.right - box.left,
                         height: box.bottom - box.top });
    assert.ok(box.width / box.height > 1.4 && box.width / box.height < 1.9, JSON.stringify(box));
    const { context, page } = await openPage(browser, host.base);
    let rows;
    try {
      await gotoProgram(page, host.base);
      rows = await page.evaluate(() => window.qav.rows());
    } finally {
      await context.close();
    }
    // Ink: a pixel of the cell (its edges left out) unlike the cell's top edge, its background.
    const ink = (column, row) => {
      const [left, right] = [column, column + 1].map((c) => box.x + c * box.width / 80);
      const [top, bottom] = [row, row + 1].map((r) => box.y + r * box.height / 25);
      const background = pixel(card, Math.floor((left + right) / 2), Math.ceil(top));
      for (let y = Math.ceil(top) + 1; y < Math.floor(bottom); ++y) {
        for (let x = Math.ceil(left); x < Math.floor(right); ++x) {
          if (!same(pixel(card, x, y), background)) return true;
        }
      }
      return false;
    };
    const drawn = Array.from({ length: 25 }, (_, row) =>
      Array.from({ length: 80 }, (__, column) => (ink(column, row) ? '#' : ' ')).join(''));
    assert.deepEqual(drawn, rows.map((row) => row.replace(/[^ ]/g, '#')));
  });

  test('shows the whole screen on an upright phone, suggests turning it, and zooms', async () => {
    const { context, page, faults } = await openPage(browser, host.base, {
      viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
      deviceScaleFactor: 3 });
    try {
      await gotoProgram(page, host.base);
      const rowBoxes = () => page.$$eval('#rows .row', (rows) => rows.map((row) => {
        const r = row.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      }));
      const upright = await rowBoxes();
      assert.equal(upright.length, 25);
      for (const [i, r] of upright.entries()) {
        assert.ok(r.left >= 0 && r.right <= 390 && r.top >= 0 && r.bottom <= 844,
                  `row ${i + 1} in view: ${JSON.stringify(r)}`);
      }
      assert.ok(await page.isVisible('#sideways'));

      // On its side: larger rows, and no suggestion.
      await page.setViewportSize({ width: 844, height: 390 });
      await page.waitForFunction(() => {
        const rows = document.querySelectorAll('#rows .row');
        return (rows[24].getBoundingClientRect().bottom - rows[0].getBoundingClientRect().top) /
               25 >= 12;
      }, null, { timeout: 5000 });
      assert.ok(await page.isHidden('#sideways'));
      const sideways = await rowBoxes();
      for (const [i, r] of sideways.entries()) {
        assert.ok(r.left >= 0 && r.right <= 844 && r.top >= 0 && r.bottom <= 390,
                  `row ${i + 1} in view on its side: ${JSON.stringify(r)}`);
      }

      // Pinch-zoom, as a trackpad's pinch gives it: Chromium zooms it as it zooms two fingers,
      // and refuses it alike where the page forbids zooming, but its synthetic two fingers do
      // not zoom even a plain page when headless. What the fingers would meet instead: no
      // element under them that keeps the pinch to itself.
      const cdp = await context.newCDPSession(page);
      const middle = { x: 422, y: Math.round((sideways[0].top + sideways[24].bottom) / 2) };
      await within(cdp.send('Input.synthesizePinchGesture', {
        ...middle, scaleFactor: 2.5, gestureSourceType: 'mouse' }), 10_000, 'the pinch');
      await page.waitForFunction(() => window.visualViewport.scale > 1.5, null, { timeout: 5000 });
      const touchActions = await page.evaluate(({ x, y }) => {
        const actions = [];
        for (let e = document.elementFromPoint(x, y); e; e = e.parentElement) {
          actions.push(getComputedStyle(e).touchAction);
        }
        return actions;
      }, middle);
      assert.ok(touchActions.every((a) => ['auto', 'manipulation'].includes(a) ||
                                          a.includes('pinch-zoom')), touchActions.join(' '));
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('is installable, and once installed starts with the server gone', async () => {
    // An incognito profile (the tests' usual context) cannot install.
    const own = await hosted('ours');
    const context = await chromium.launchPersistentContext(mkdtempSync(join(work, 'profile-')),
                                                           launchOptions());
    try {
      const page = context.pages()[0] ?? await context.newPage();
      await gotoProgram(page, own.base);
      await page.waitForFunction(() => navigator.serviceWorker.controller);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      await within(cdp.send('PWA.install', { manifestId: own.base,
                                             installUrlOrBundleUrl: own.base }),
                   20_000, 'installing the app');
      await own.stop();
      const opened = context.waitForEvent('page', { timeout: 10_000 });
      await within(cdp.send('PWA.launch', { manifestId: own.base }), 10_000, 'starting the app');
      const app = await opened;
      await app.waitForFunction(() => window.qav?.rows().some((r) => r.includes('Welcome')),
                                null, { timeout: 10_000 });
      assert.ok(app.url().startsWith(own.base), app.url());
    } finally {
      await context.close();
      await own.stop();
    }
  });
});

describe('Lighthouse', () => {
  // font-size is left out: on an upright phone the 80 columns of the screen get about 5 px
  // each, too small for its 12 px rule, and no page can fit 80 columns there any larger. The
  // page suggests turning the phone sideways (rows of about 14 px) and keeps pinch-zoom.
  const EXCEPTED = new Set(['font-size']);
  const RUNS = Number(process.env.QAV_LIGHTHOUSE_RUNS ?? 3);

  test(`scores the site behind nginx with gzip (median of ${RUNS} runs)`, async () => {
    const host = await hosted('nginx', { compressAll: true });
    const reports = [];
    try {
      for (let i = 0; i < RUNS; ++i) reports.push(await runLighthouse(host.base));
    } finally {
      await host.stop();
    }
    // Lighthouse's timings vary from run to run with the machine's load: the median run counts.
    reports.sort((a, b) => a.categories.performance.score - b.categories.performance.score);
    const median = reports[Math.floor(RUNS / 2)];
    console.log(reportLines(median).join('\n'));
    console.log(`performance of the ${RUNS} runs: ${reports.map((r) =>
      Math.round(r.categories.performance.score * 100)).join(', ')}`);
    assert.ok(median.categories.performance.score >= 0.98,
              `performance ${median.categories.performance.score}`);
    for (const report of reports) {
      for (const category of CATEGORIES.filter((c) => c !== 'performance')) {
        const failed = failedAudits(report, category).filter((a) => !EXCEPTED.has(a.id));
        assert.deepEqual(failed.map((a) => `${a.id}: ${a.title}`), [], category);
      }
    }
  });
});

// New editions reach a returning reader on ordinary static hosts: Debian's nginx and Python's
// http.server as they come, serving a site whose files are a month old (so that they count as
// fresh for days in the browser's cache), and our own server. The reader's visits last 2 s,
// each in a tab of its own; the second visit after the new edition went up must show it, and
// so must the visit after that, offline.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from '../../web/serve.mjs';
import { SERVERS } from './servers.mjs';
import { launchOptions, openPage, site } from './support.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
// The build that made the site: the programs' module and the glyph lister beside it.
const build = process.env.QAV_WEB_BUILD ?? dirname(site);
// The project's version, as that build's CMake has it.
const version = /^CMAKE_PROJECT_VERSION:STATIC=(.*)$/m
  .exec(readFileSync(join(build, 'CMakeCache.txt'), 'utf8'))[1];
const VISIT_MS = 2000;
// The longest a first visit waits for its offline copy after its VISIT_MS.
const SETTLE_MS = 20_000;
const DAY_MS = 24 * 60 * 60 * 1000;

const OLD_TEXT = "Welcome to QAV's Papertrove";
const NEW_TEXT = 'Welcome to the new edition!';

let work;
let newSite;
before(() => {
  work = mkdtempSync(join(tmpdir(), 'qav-update-'));
  newSite = buildNewEdition();
});
after(() => work && rmSync(work, { recursive: true, force: true }));

// The same site with one text line of the first screen changed, as a rebuild after an edit of
// that line makes it: the programs' module differs in those bytes alone (a string of the same
// length in its data), and the site build runs again on it. Compiling the programs a second
// time would take a minute for the same bytes.
function buildNewEdition() {
  const programs = join(work, 'programs');
  mkdirSync(programs);
  cpSync(join(build, 'papertrove.js'), join(programs, 'papertrove.js'));
  const wasm = readFileSync(join(build, 'papertrove.wasm'));
  const at = wasm.indexOf(OLD_TEXT);
  assert.ok(at >= 0 && wasm.indexOf(OLD_TEXT, at + 1) < 0, 'the first screen\'s line, once');
  assert.equal(NEW_TEXT.length, OLD_TEXT.length);
  wasm.write(NEW_TEXT, at, 'latin1');
  writeFileSync(join(programs, 'papertrove.wasm'), wasm);
  const out = join(work, 'new-site');
  execFileSync(process.execPath, [
    join(root, 'web/build-site.mjs'), '--page', join(root, 'web/page'),
    '--modules', join(root, 'node_modules'), '--programs', programs,
    '--glyphs', join(build, 'qav_cp437_glyphs.js'), '--tables', join(build, 'qav_page_tables.js'),
    '--out', out, '--version', version,
  ], { stdio: ['ignore', 'ignore', 'inherit'], timeout: 60_000 });
  return out;
}

// Puts a site in place of what the server has, every file and folder with the given age.
function publish(from, to, ageMs) {
  rmSync(to, { recursive: true, force: true });
  cpSync(from, to, { recursive: true });
  const when = new Date(Date.now() - ageMs);
  const touch = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) touch(join(dir, entry.name));
      utimesSync(join(dir, entry.name), when, when);
    }
  };
  touch(to);
  utimesSync(to, when, when);
}

// What the page shows VISIT_MS after the reader opened it.
async function shown(page) {
  return page.evaluate(async () => ({
    text: window.qav?.rows().join('\n') ?? '',
    edition: document.querySelector('meta[name=edition]')?.content,
    offered: !document.getElementById('edition').hidden,
    controlled: Boolean(navigator.serviceWorker.controller),
    caches: (await caches.keys()).filter((name) => name.startsWith('papertrove-')),
  }));
}

function editionOf(dir) {
  return /<meta name="edition" content="([0-9a-f]+)">/.exec(
    readFileSync(join(dir, 'index.html'), 'utf8'))[1];
}

// One visit: the page opened in a new tab of the reader's browser, VISIT_MS later what it shows
// read, the tab closed. Faults: errors on the page or its console, failed requests, answers of
// 400 or more. A reader's first visit is one that stayed until the offline copy was in place
// (`settled`): on a loaded machine that can take longer than VISIT_MS, and a reader who came
// back is one whose earlier visit had finished.
async function visit(context, url, { settled = false } = {}) {
  const page = await context.newPage();
  try {
    const faults = [];
    page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
    page.on('console', (m) => m.type() === 'error' && faults.push(`console: ${m.text()}`));
    page.on('requestfailed', (r) => faults.push(`request failed: ${r.url()}`));
    page.on('response', (r) => r.status() >= 400 && faults.push(`${r.status()}: ${r.url()}`));
    const start = Date.now();
    await page.goto(url, { waitUntil: 'commit', timeout: VISIT_MS });
    await page.waitForTimeout(Math.max(0, VISIT_MS - (Date.now() - start)));
    if (settled) {
      await page.waitForFunction(() => navigator.serviceWorker.controller, null,
                                 { timeout: SETTLE_MS })
        .catch(() => {
          throw new Error(`no offline copy ${SETTLE_MS} ms after a visit of ${VISIT_MS} ms`);
        });
    }
    return { ...(await shown(page)), faults };
  } finally {
    await page.close();
  }
}

// Chromium runs a service worker's update checks as background work, which it holds back until
// it is done starting (about 2 s after the start here; longer while pages load). A reader's
// browser that has been open for a while is past that: this returns once an update check of a
// worker of no consequence goes out, at most 30 s after the browser started.
async function pastStartUp(browser) {
  const dir = mkdtempSync(join(work, 'start-up-'));
  writeFileSync(join(dir, 'index.html'),
                '<!doctype html><title>start-up</title><script>' +
                'navigator.serviceWorker.register("worker.js")</script>');
  writeFileSync(join(dir, 'worker.js'), '// nothing\n');
  const server = await serve(dir, 0);
  let checks = 0;
  server.on('request', (request) => { checks += request.url === '/worker.js'; });
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const first = checks;
    const deadline = Date.now() + 30_000;
    while (checks === first) {
      if (Date.now() > deadline) throw new Error('no update check went out in 30 s');
      await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  } finally {
    await context.close();
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
  }
}

describe('a new edition', { concurrency: true }, () => {
  let browser;
  before(async () => {
    browser = await chromium.launch(launchOptions());
    await pastStartUp(browser);
  });
  after(() => browser?.close());

  for (const name of Object.keys(SERVERS)) {
    test(`reaches a returning reader by the second visit on ${name}`, async () => {
      const scratch = mkdtempSync(join(work, `${name}-`));
      const dir = join(scratch, 'www');
      // The reader's browser profile, kept from visit to visit.
      const profile = await browser.newContext({ viewport: { width: 1024, height: 720 } });
      const oldEdition = editionOf(site);
      const newEdition = editionOf(newSite);
      publish(site, dir, 30 * DAY_MS);
      const server = await SERVERS[name](dir, scratch);
      const seen = [];
      const log = (label, result) => {
        const edition = { [oldEdition]: 'old', [newEdition]: 'new' }[result.edition] ?? '?';
        seen.push(`${label}: ${edition}${result.offered ? ', offered the new' : ''}`);
        return result;
      };
      try {
        const first = log('first visit', await visit(profile, server.url, { settled: true }));
        assert.ok(first.text.includes(OLD_TEXT), first.text);
        assert.ok(first.controlled, 'the offline copy is in place after the first visit');
        assert.deepEqual(first.faults, []);

        // The new edition goes up, its files a month old too (a copy that keeps their times),
        // the old ones gone.
        publish(newSite, dir, 29 * DAY_MS);
        const second = log('visit after the update', await visit(profile, server.url));
        assert.deepEqual(second.faults, []);
        // Whichever edition it shows, it shows all of it.
        assert.ok(second.text.includes(second.edition === newEdition ? NEW_TEXT : OLD_TEXT));
        const third = log('next visit', await visit(profile, server.url));
        assert.equal(third.edition, newEdition, seen.join('; '));
        assert.ok(third.text.includes(NEW_TEXT), third.text);
        assert.deepEqual(third.caches, [`papertrove-${newEdition}`], 'the old copy is gone');
        assert.deepEqual(third.faults, []);
      } finally {
        await server.stop();
      }
      // The server is gone: the new edition opens from the offline copy.
      const offline = log('offline', await visit(profile, server.url));
      await profile.close();
      assert.equal(offline.edition, newEdition);
      assert.ok(offline.text.includes(NEW_TEXT), offline.text);
      assert.deepEqual(offline.faults, []);
      console.log(`${name}: ${seen.join('; ')}`);
    });
  }
});

describe('a new edition while the old one runs', () => {
  test('is offered on the bar and taken by its button', async () => {
    const scratch = mkdtempSync(join(work, 'offer-'));
    const dir = join(scratch, 'www');
    publish(site, dir, 30 * DAY_MS);
    const server = await SERVERS.ours(dir);
    const browser = await chromium.launch(launchOptions());
    try {
      const { context, page, faults } = await openPage(browser, server.url);
      await page.goto(server.url);
      await page.waitForFunction(() => navigator.serviceWorker.controller);
      publish(newSite, dir, 0);
      // The old edition runs on, with the new one offered.
      await page.reload();
      await page.waitForFunction(() => !document.getElementById('edition').hidden);
      assert.equal(await page.getAttribute('#edition', 'type'), 'button');
      assert.match(await page.textContent('#edition'), /New edition: reload/);
      assert.ok((await shown(page)).text.includes(OLD_TEXT));
      await Promise.all([page.waitForNavigation(), page.click('#edition')]);
      await page.waitForFunction((text) => window.qav?.rows().join('\n').includes(text),
                                 NEW_TEXT);
      const after = await shown(page);
      assert.equal(after.edition, editionOf(newSite));
      assert.equal(after.offered, false);
      assert.deepEqual(after.caches, [`papertrove-${editionOf(newSite)}`]);
      assert.deepEqual(faults, []);
      await context.close();
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});

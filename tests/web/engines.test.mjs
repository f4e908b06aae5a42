// The page in the three engines, Chromium, Firefox and WebKit (a phone's engine), each against
// the native program in a pseudo-terminal: the first screens, a walk with keys, a walk with
// clicks, reading offline once the server is gone, and not one error on the page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, afterEach, before, describe, test } from 'node:test';

import { launch, missing } from './engines.mjs';
import { comparable, nativeScreen, startSite, within } from './support.mjs';

// QAV_ENGINES=firefox,webkit runs only those.
const ENGINES = (process.env.QAV_ENGINES ?? 'chromium,firefox,webkit').split(',');
const consoleTells = readFileSync(new URL('../../runtime/console.cpp', import.meta.url), 'utf8')
  .includes('set_pointer_targets(');
// Presses closer together than this are one double click.
const DOUBLE_CLICK_MS = 500;

// Until the program has drawn a screen and no frame has come for 150 ms.
function settled() {
  return new Promise((done, fail) => {
    const bound = setTimeout(() => fail(new Error('the screen kept changing for 5 s')), 5000);
    let timer = 0;
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (!window.qav?.rows().some((r) => r.trim())) return restart();
        clearTimeout(bound);
        removeEventListener('qav-frame', restart);
        return done(window.qav.rows());
      }, 150);
    };
    addEventListener('qav-frame', restart);
    restart();
  });
}

// The page coordinates of the middle of `text` on the screen, or of a cell given as
// { row, column }.
function pointOf(where) {
  const shown = window.qav.rows();
  let cell = where;
  if (typeof where === 'string') {
    const row = shown.findIndex((r) => r.includes(where));
    if (row < 0) return null;
    cell = { row: row + 1, column: shown[row].indexOf(where) + 1 + Math.floor(where.length / 2) };
  }
  const box = document.getElementById('rows').getBoundingClientRect();
  return { x: box.left + (cell.column - 0.5) * box.width / 80,
           y: box.top + (cell.row - 0.5) * box.height / 25 };
}

for (const engine of ENGINES) {
  describe(`the page in ${engine}`, { skip: missing(engine) ?? false }, () => {
    let browser;
    let site;
    const pages = [];

    const open = async (program, size = { width: 1024, height: 720 }) => {
      const page = await browser.open({ touch: false, ...size });
      pages.push(page);
      await page.goto(`${site.url}index.html?program=${program}`);
      await within(page.evaluate(settled), 20_000, `${engine}: ${program}'s first screen`);
      return page;
    };
    const rows = (page) => within(page.evaluate(settled), 20_000, `${engine}: a quiet screen`);
    const keys = async (page, list) => {
      for (const key of list) {
        await within(page.press(key), 10_000, `${engine}: the key ${key}`);
        await rows(page);
      }
    };
    const point = async (page, where) => {
      await new Promise((done) => setTimeout(done, DOUBLE_CLICK_MS + 50));
      const at = await page.evaluate(pointOf, where);
      assert.ok(at, `${engine}: ${JSON.stringify(where)} is on the screen`);
      await within(page.point(at.x, at.y), 10_000, `${engine}: a click`);
      return rows(page);
    };
    const sameAsNative = async (page, program, typed) => {
      const native = await nativeScreen(program, typed);
      assert.deepEqual(comparable(await rows(page)), comparable(native.rows));
    };
    const noFaults = async (page) => assert.deepEqual(await page.faults(), [], engine);

    before(async () => {
      [browser, site] = await Promise.all([within(launch(engine), 60_000, `${engine} starting`),
                                           startSite()]);
    }, { timeout: 90_000 });
    afterEach(async () => {
      for (const page of pages.splice(0)) await within(page.close(), 20_000, `${engine} closing`);
    });
    after(async () => {
      await within(browser?.close() ?? Promise.resolve(), 30_000, `${engine} closing`);
      await site?.close();
    }, { timeout: 60_000 });

    test('shows both first screens, on a desktop and on a phone on its side', async () => {
      for (const size of [{ width: 1024, height: 720 }, { width: 844, height: 390 }]) {
        for (const program of ['QAVLUBES', 'QAVWORDS']) {
          const page = await open(program, size);
          await sameAsNative(page, program, []);
          await noFaults(page);
        }
      }
    });

    test('walks with keys: the notices, an article, F1 at its footer, the exit', async () => {
      const page = await open('QAVLUBES');
      await keys(page, ['x', 'y', 'z', '3', 'Enter']);
      await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z', '3', 'Enter']);
      await keys(page, ['F1']);
      await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z', '3', 'Enter', 'F1']);
      await noFaults(page);
    });

    test('walks with clicks: the notices, an article and its pages, the exit',
         { skip: !consoleTells && 'the console does not tell the host where menu entries are' },
         async () => {
           const page = await open('QAVLUBES');
           for (const where of [{ row: 3, column: 40 }, 'Time:', { row: 24, column: 1 }]) {
             await point(page, where);
           }
           await point(page, 'Grease');
           await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z', '3', 'Enter']);
           for (let turns = 0; !(await rows(page)).some((r) => r.includes('30. Exit to DOS'));
             ++turns) {
             assert.ok(turns < 10, 'the article ends within ten pages');
             await point(page, { row: 12, column: 40 });
           }
           await point(page, 'Exit to DOS');
           assert.equal(await page.evaluate(() => window.qav.exitCode), 0);
           await noFaults(page);
         });

    test('reads offline once the server is gone', async () => {
      const page = await open('QAVWORDS');
      const online = await rows(page);
      await within(page.evaluate(() => navigator.serviceWorker.ready.then(() => true)), 20_000,
                   `${engine}: the offline copy`);
      await site.close();
      try {
        await page.goto(`${site.url}index.html?program=QAVWORDS`);
        assert.deepEqual(await within(page.evaluate(settled), 20_000, 'offline'), online);
        await noFaults(page);
      } finally {
        site = await startSite();
      }
    });
  });
}

// The page as a reader meets it: colours, the bar, focus, the ending and starting again, the
// program choice, a phone, a screen reader, and reading offline after a first visit.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { browserAndSite, cellColour, gotoProgram, openPage, pressKeys, quiet }
  from './support.mjs';

const rows = (page) => page.evaluate(() => window.qav.rows());
const rowWith = async (page, text) => (await rows(page)).findIndex((r) => r.includes(text)) + 1;

describe('the page', () => {
  const shared = browserAndSite();

  // Opens a program, runs the body, and insists that nothing went wrong on the page.
  async function withProgram(query, body, contextOptions) {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url, contextOptions);
    try {
      await gotoProgram(page, `${shared.site.url}${query}`);
      await body(page);
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  }

  test('shows the colour pairs in their exact colours', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      await pressKeys(page, ['2', '8', 'Enter']);
      // The number typed, its entry on the menu and the colour of a blank cell after it.
      const pairs = [{ keys: ['2'], entry: 'Color 0, 1', background: '#0000aa' },
                     { keys: ['1', '4'], entry: 'Color 0, 6', background: '#aa5500' },
                     { keys: ['6'], entry: 'Color 7, 0', background: '#000000' }];
      for (const { keys, entry, background } of pairs) {
        await pressKeys(page, [...keys, 'Enter']);
        const row = await rowWith(page, entry);
        assert.ok(row > 0, `${entry} is on the screen`);
        const column = (await rows(page))[row - 1].indexOf(entry) + entry.length + 2;
        assert.equal(await cellColour(page, row, column), background, entry);
      }
    }));

  test('keeps the keyboard focus on the screen, also after a button of the bar', () =>
    withProgram('index.html?program=QAVWORDS', async (page) => {
      const focused = () => page.evaluate(
        () => document.activeElement?.classList.contains('xterm-helper-textarea'));
      assert.ok(await focused());
      await page.click('#labels');
      await quiet(page);
      assert.ok(await focused());
      assert.notEqual((await rows(page))[24].trim(), '', 'the key-label row is shown');
      await page.click('#reader');
      assert.ok(await focused());
    }));

  test('ends with its exit code and starts again', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const first = await rows(page);
      assert.equal(await page.evaluate(() => window.qav.exitCode), null);
      // A colour pair, then the exit entry: the new start must not keep it.
      await pressKeys(page, ['2', '8', 'Enter', '2', 'Enter', '3', '0', 'Enter']);
      assert.equal(await cellColour(page, 1, 1), '#0000aa');
      await page.waitForFunction(() => window.qav.exitCode === 0);
      assert.match(await page.textContent('#status'), /QAVWORDS ended with exit code 0/);
      assert.ok(await page.isVisible('#again'));
      assert.ok(await page.isDisabled('#break'));
      await page.click('#again');
      await page.waitForFunction(() => window.qav.exitCode === null);
      await quiet(page);
      assert.deepEqual(await rows(page), first);
      assert.ok(await page.isHidden('#again'));
      assert.equal(await cellColour(page, 1, 1), '#000000');
      // It takes keys again, and ends again.
      await pressKeys(page, ['2', '9', 'Enter', 'sleep:300', 'x']);
      await page.waitForFunction(() => window.qav.exitCode === 1);
      assert.match(await page.textContent('#status'), /exit code 1/);
    }));

  test('tells of its first frame when the terminal shows it at the next paint', async () => {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      // What the screen shows when the page says the first frame is in, and one animation
      // frame later, when it is painted: the benchmark's first screen.
      await page.addInitScript(() => addEventListener('qav-frame', () => {
        const drawn = () => document.querySelector('.xterm-rows')?.textContent ?? '';
        window.firstFrame = { rows: window.qav.rows().join('') };
        requestAnimationFrame(() => { window.firstFrame.painted = drawn(); });
      }, { once: true }));
      await gotoProgram(page, `${shared.site.url}index.html?program=QAVLUBES`);
      const first = await page.evaluate(() => window.firstFrame);
      assert.match(first.rows, /Welcome to QAV's Papertrove/);
      assert.match(first.painted, /Welcome to QAV's Papertrove/);
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('does nothing while it waits for a key', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      // On the menu the entry line waits with its cursor shown.
      await page.evaluate(() => {
        window.callbacks = 0;
        for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
          const original = window[name];
          window[name] = (callback, ...rest) => original((...a) => {
            ++window.callbacks;
            return callback(...a);
          }, ...rest);
        }
      });
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Performance.enable');
      const counts = async () => Object.fromEntries((await cdp.send('Performance.getMetrics'))
        .metrics.filter((m) => m.name.endsWith('Count')).map((m) => [m.name, m.value]));
      const before = await counts();
      await page.waitForTimeout(2000);
      const after = await counts();
      assert.equal(await page.evaluate(() => window.callbacks), 0, 'no timer or frame callback');
      assert.ok(after.RecalcStyleCount - before.RecalcStyleCount <= 1, 'no style animation');
      assert.ok(after.LayoutCount - before.LayoutCount <= 1, 'no layout');
    }));

  test('chooses the program from the address', async () => {
    for (const [query, program] of [['', 'QAVLUBES'], ['index.html', 'QAVLUBES'],
                                    ['index.html?program=qavwords', 'QAVWORDS']]) {
      await withProgram(query, async (page) => {
        assert.equal(await page.evaluate(() => window.qav.program), program);
        assert.equal(await page.getAttribute(`a[data-program=${program}]`, 'aria-current'),
                     'page');
      });
    }
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      await page.goto(`${shared.site.url}index.html?program=QAVMAIN`);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.match(await page.textContent('#status'), /no program QAVMAIN/);
      assert.equal(await page.evaluate(() => window.qav.program), null);
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('fits the screen into a phone and takes its keyboard', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const screen = await page.locator('.xterm-screen').boundingBox();
      assert.ok(screen.width <= 390 && screen.width > 300, `width ${screen.width}`);
      // Proportions kept: 80 cells of a monospaced font across, 25 lines down.
      const ratio = (screen.width / 80) / (screen.height / 25);
      assert.ok(ratio > 0.45 && ratio < 0.7, `cell ratio ${ratio}`);
      await page.evaluate(() => document.activeElement?.blur());
      await page.tap('#screen');
      assert.ok(await page.evaluate(
        () => document.activeElement?.classList.contains('xterm-helper-textarea')));
      // A phone's keyboard types through input events, without key codes.
      await page.keyboard.insertText('1');
      await quiet(page);
      await page.keyboard.press('Enter');
      await quiet(page);
      assert.ok((await rows(page)).some((r) => r.includes('Please press any key')));
    }, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true }));

  test('lets a screen reader read the screen', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const tree = () => page.evaluate(
        () => document.querySelector('.xterm-accessibility-tree')?.textContent ?? '');
      assert.equal(await tree(), '');
      await page.click('#reader');
      await page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree')
        ?.textContent.includes('Lexplay MENU'));
      assert.equal(await page.getAttribute('#reader', 'aria-pressed'), 'true');
      // The choice stays for the next visit.
      await page.reload();
      await page.waitForFunction(() => document.querySelector('.xterm-accessibility-tree')
        ?.textContent.includes('Lexplay MENU'));
    }));

  test('opens offline after the first visit', async () => {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      const sent = shared.site.served.full.length;
      await gotoProgram(page, `${shared.site.url}index.html?program=QAVWORDS`);
      const online = await rows(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      // The offline copy is what the browser already has: no file comes twice in full, the
      // page itself neither, though it was opened by another address than the one kept.
      const full = shared.site.served.full.slice(sent).map((path) => path.replace(/\/index\.html$/, '/'));
      assert.deepEqual(full.filter((path, i) => full.indexOf(path) !== i), [], full.join(' '));
      await context.setOffline(true);
      const requests = shared.site.served.requests;
      for (const query of ['index.html?program=QAVWORDS', '', 'index.html?program=QAVLUBES']) {
        await gotoProgram(page, `${shared.site.url}${query}`);
        if (query.includes('QAVWORDS')) assert.deepEqual(await rows(page), online);
        const offline = await rows(page);
        assert.ok(offline.some((r) => r.trim() !== ''), `${query} shows its screen offline`);
      }
      assert.equal(shared.site.served.requests, requests, 'nothing asked of the server offline');
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });
});

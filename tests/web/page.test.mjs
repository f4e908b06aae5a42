// The page as a reader meets it: colours, the bar, focus, the ending and starting again, the
// program choice, a phone, a short window, a screen reader, the keys the browser keeps, a
// long paste, the cursor, the bell, and reading offline after a first visit.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { browserAndSite, cellColour, gotoProgram, openPage, pressKeys, quiet, site }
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
      const focused = () => page.evaluate(() => document.activeElement?.id === 'entry');
      assert.ok(await focused());
      await page.click('#labels');
      await quiet(page);
      assert.ok(await focused());
      assert.notEqual((await rows(page))[24].trim(), '', 'the key-label row is shown');
      await page.click('#sound');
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

  test('tells of its first frame when the screen shows it at the next paint', async () => {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      // What the screen shows when the page says the first frame is in, and one animation
      // frame later, when it is painted: the benchmark's first screen.
      await page.addInitScript(() => addEventListener('qav-frame', () => {
        const drawn = () => document.getElementById('rows')?.textContent ?? '';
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

  // The first screen is in the page as the site build copied it, with the page's clock, before
  // the program runs; the program's first frame must bring exactly those cells and that cursor.
  test('shows a copy of the first screen that the program\'s first frame draws again', async () => {
    // Every row as its text and the colour class of each cell, and the cursor.
    const cells = () => {
      const rows = [...document.querySelectorAll('#rows .row')].map((row) => {
        const classes = [];
        for (const span of row.querySelectorAll('span')) {
          for (const _ of span.textContent) classes.push(span.className);
        }
        return [row.textContent, classes.join(' ')];
      });
      const cursor = document.getElementById('cursor');
      const shape = cursor && !cursor.hidden && cursor.isConnected
        ? [[...document.querySelectorAll('#rows .row')].indexOf(cursor.parentElement),
           cursor.style.left, cursor.className] : null;
      return { rows, shape };
    };
    for (const program of ['QAVLUBES', 'QAVWORDS']) {
      const { context, page, faults } = await openPage(shared.browser, shared.site.url);
      try {
        await page.addInitScript(([moment, take]) => {
          // One moment for the page's clock and the program's.
          const Real = Date;
          globalThis.Date = class extends Real {
            constructor(...given) {
              super(...(given.length ? given : [moment]));
            }

            static now() {
              return moment;
            }
          };
          // eslint-disable-next-line no-new-func
          const read = new Function(`return (${take})()`);
          addEventListener('qav-screen', () => {
            window.copy = { ...read(), programStarted: window.qav !== undefined };
          }, { once: true });
          addEventListener('qav-frame', () => { window.frame = read(); }, { once: true });
        }, [new Date(2003, 6, 14, 7, 5, 9).getTime(), cells.toString()]);
        await gotoProgram(page, `${shared.site.url}index.html?program=${program}`);
        const { copy, frame } = await page.evaluate(() => ({ copy: window.copy, frame: window.frame }));
        assert.ok(copy, `${program}: a copy of the first screen`);
        assert.equal(copy.programStarted, false, `${program}: the copy comes before the script`);
        assert.deepEqual(copy.rows, frame.rows, `${program}: the copy is the first frame`);
        assert.ok(frame.rows.some(([text]) => text.includes(program === 'QAVLUBES'
          ? 'Time: 07:05:09' : 'Lexplay MENU')), `${program}: the right screen`);
        if (program === 'QAVLUBES') assert.match(frame.rows.map(([t]) => t).join(''), /07-14-2003/);
        // The cursor, when the first screen shows it, is in place with the copy too.
        assert.deepEqual(copy.shape, frame.shape, `${program}: the cursor`);
        assert.deepEqual(faults, []);
      } finally {
        await context.close();
      }
    }
  });

  // A key typed once the page's script listens but before the program has started waits for it.
  test('keeps a key typed before the program starts', async () => {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      await page.addInitScript(() => {
        let value;
        Object.defineProperty(window, 'qav', {
          configurable: true,
          get: () => value,
          set(given) {
            value = given;
            // After the script's first turn, with its listeners in place.
            setTimeout(() => {
              window.typedEarly = performance.getEntriesByName('qav-first-frame').length === 0;
              document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true }));
            });
          },
        });
      });
      await page.goto(`${shared.site.url}index.html?program=QAVLUBES`);
      await page.waitForFunction(() => window.qav?.rows()
        .some((r) => r.includes('If you find this magazine useful')),
                                 null, { timeout: 10_000 })
        .catch(() => { throw new Error('the early key did not take QAVLUBES past its first page'); });
      assert.equal(await page.evaluate(() => window.typedEarly), true, 'typed before the start');
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('does nothing while it waits for a key, its cursor blinking', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      // On the menu the entry line waits with its cursor shown, blinking.
      assert.ok(await page.isVisible('#cursor'));
      assert.deepEqual(await page.evaluate(() => document.getElementById('cursor').getAnimations()
        .map((a) => [a.animationName, a.playState])), [['blink', 'running']]);
      // What the page sets up once the first screen is painted (the text box, the focus) is
      // done, and drawn, before the waiting is measured; on a loaded machine it can come late.
      await page.waitForFunction(() => document.activeElement?.id === 'entry');
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
        requestAnimationFrame(done))));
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
      assert.ok(after.RecalcStyleCount - before.RecalcStyleCount <= 1,
                `no style animation: ${after.RecalcStyleCount - before.RecalcStyleCount} ` +
                'style recalculations');
      assert.ok(after.LayoutCount - before.LayoutCount <= 1,
                `no layout: ${after.LayoutCount - before.LayoutCount} layouts`);
    }));

  test('chooses the program from the address', async () => {
    for (const [query, program] of [['', 'QAVLUBES'], ['index.html', 'QAVLUBES'],
                                    ['index.html?program=', 'QAVLUBES'],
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
      assert.ok(await page.isDisabled('#break'));
      // A name as long as an address takes: shown cut short, and the page no wider.
      await page.goto(`${shared.site.url}index.html?program=${'Q'.repeat(10_000)}`);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      const said = await page.textContent('#status');
      assert.equal(said, `There is no program ${'Q'.repeat(39)}… on this disk.`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

  test('fits the screen into a phone and takes its keyboard', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const screen = await page.locator('#rows').boundingBox();
      assert.ok(screen.width <= 390 && screen.width > 300, `width ${screen.width}`);
      // Proportions kept: 80 cells of a monospaced font across, 25 lines down.
      const ratio = (screen.width / 80) / (screen.height / 25);
      assert.ok(ratio > 0.45 && ratio < 0.7, `cell ratio ${ratio}`);
      await page.evaluate(() => document.activeElement?.blur());
      await page.tap('#screen');
      assert.ok(await page.evaluate(() => document.activeElement?.id === 'entry'));
      // A phone's keyboard types through input events, without key codes.
      await page.keyboard.insertText('1');
      await quiet(page);
      await page.keyboard.press('Enter');
      await quiet(page);
      assert.ok((await rows(page)).some((r) => r.includes('Please press any key')));
    }, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true }));

  // An input method composes in the text box; what it commits is typed, once, and nothing of
  // what it showed while composing.
  test('takes the text an input method composes', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const cdp = await page.context().newCDPSession(page);
      const before = await page.evaluate(() => window.qav.keysRead);
      await cdp.send('Input.imeSetComposition', { text: '1', selectionStart: 1, selectionEnd: 1 });
      await cdp.send('Input.imeSetComposition', { text: '12', selectionStart: 2, selectionEnd: 2 });
      assert.equal(await page.evaluate(() => window.qav.keysRead), before, 'not while composing');
      await cdp.send('Input.insertText', { text: '12' });
      await quiet(page);
      assert.equal(await page.evaluate(() => window.qav.keysRead), before + 2);
      assert.match((await rows(page)).join('\n'), /Your answer is {2}12\s/);
    }));

  // Opened from the disk, the page cannot fetch its program: it says so and its bar is off.
  test('says what is wrong when opened as a file', async () => {
    const { context, page } = await openPage(shared.browser, shared.site.url);
    try {
      await page.goto(pathToFileURL(join(site, 'index.html')).href);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.match(await page.textContent('#status'), /Opened as a file.*serve this folder/);
      for (const id of ['labels', 'break', 'sound']) assert.ok(await page.isDisabled(`#${id}`), id);
    } finally {
      await context.close();
    }
  });

  // What a screen reader gets, from the browser's accessibility tree: the rows as the page's
  // text, the entry line as the focused text box holding the line, and a new page said in a
  // polite live region. No switch is turned on first.
  test('is read by a screen reader as it is', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const cdp = await page.context().newCDPSession(page);
      const tree = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes
        .filter((n) => !n.ignored);
      const texts = (nodes) => nodes.filter((n) => n.role?.value === 'StaticText')
        .map((n) => n.name?.value ?? '');
      let nodes = await tree();
      assert.ok(texts(nodes).some((t) => t.includes('Lexplay MENU')), 'the menu is text');
      assert.ok(texts(nodes).some((t) => t.includes('30. Exit to DOS')));
      const box = () => nodes.find((n) => n.role?.value === 'textbox');
      // Focused first, the text box is named by the whole screen and its prompt; its value
      // is what is typed.
      assert.match(box().name?.value ?? '', /^QAV's Papertrove Lexplay MENU .*Your answer is$/);
      assert.ok(box().properties.some((p) => p.name === 'focused' && p.value.value));
      assert.ok(!nodes.some((n) => n.role?.value === 'StaticText' &&
                                   /^\s{40,}$/.test(n.name?.value ?? '')), 'no blank row is text');
      await pressKeys(page, ['1', '2']);
      nodes = await tree();
      assert.equal(box().value?.value ?? '', '12');
      // A refusal: only what it brings is said, not the lines the screen scrolled up.
      await pressKeys(page, ['Escape', 'x', 'Enter']);
      // and the prompt of the entry line it brings.
      assert.equal(await page.textContent('#said'), 'Redo from start\nYour answer is');
      // A new page: its text is said politely, the entry line that waits is not said twice.
      await pressKeys(page, ['1', 'Enter']);
      const said = await page.evaluate(() => {
        const region = document.getElementById('said');
        return { live: region.getAttribute('aria-live'), text: region.textContent };
      });
      assert.equal(said.live, 'polite');
      assert.match(said.text, /Please press any key/);
      nodes = await tree();
      assert.ok(nodes.some((n) => n.properties?.some((p) => p.name === 'live' &&
                                                           p.value.value === 'polite')));
      assert.ok(texts(nodes).some((t) => t.includes('Please press any key')));
    }));

  test('F6 takes the focus to the bar and Shift+F6 back to the screen', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const focus = () => page.evaluate(() => ({
        id: document.activeElement?.id, inBar: !!document.activeElement?.closest('#bar') }));
      assert.equal((await focus()).id, 'entry');
      await page.keyboard.press('F6');
      assert.ok((await focus()).inBar, 'F6 reaches the bar');
      // Tab moves on through the bar as on any page; Shift+F6 comes back from anywhere in it.
      await page.keyboard.press('Tab');
      assert.ok((await focus()).inBar);
      await page.keyboard.press('Shift+F6');
      assert.equal((await focus()).id, 'entry');
      assert.match(await page.textContent('#bar'), /F6/, 'the bar tells of F6');
      // Tab stays the entry line's key: blanks up to the next stop.
      await pressKeys(page, ['1', 'Tab', '2']);
      assert.equal((await focus()).id, 'entry');
      assert.match((await rows(page)).join('\n'), /Your answer is\s+1 {7}2/);
    }));

  // The rows are text: selected with the mouse, Ctrl+C copies them, and the program is not
  // broken into.
  test('lets the reader copy the screen\'s text', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      const first = await page.locator('.row', { hasText: 'Lexplay MENU' }).boundingBox();
      const last = await page.locator('.row', { hasText: '2. Past Tenses' }).boundingBox();
      await page.mouse.move(first.x + 2, first.y + first.height / 2);
      await page.mouse.down();
      await page.mouse.move(last.x + last.width - 2, last.y + last.height / 2, { steps: 5 });
      await page.mouse.up();
      const keys = await page.evaluate(() => window.qav.keysRead);
      await page.keyboard.press('Control+KeyC');
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.match(copied, /Lexplay MENU[^]*1\. Homnyms[^]*2\. Past Tenses/);
      assert.equal(await page.evaluate(() => window.qav.keysRead), keys, 'no key for the program');
      assert.equal(await page.evaluate(() => window.qav.exitCode), null);
    }));

  // Ctrl+Break breaks into the entry line as Ctrl+C does; where a key is waited for, it is
  // no key.
  test('takes Ctrl+Break as a break', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      await pressKeys(page, ['2', 'Control+Pause']);
      const report = await rows(page);
      assert.match(report.join('\n'), /2\*Break\*/);
      await pressKeys(page, ['sleep:300', 'Control+Pause']);
      assert.deepEqual(await rows(page), report);
      assert.equal(await page.evaluate(() => window.qav.exitCode), null, 'still waiting');
      await pressKeys(page, ['x']);
      await page.waitForFunction(() => window.qav.exitCode === 0);
    }));

  // The programs ignore these, or only refuse them where the browser has a use for them: the
  // browser gets them untouched, and the program nothing.
  test('leaves the browser its keys', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      await page.evaluate(() => {
        window.prevented = [];
        addEventListener('keydown', (e) => e.defaultPrevented && window.prevented.push(e.key));
      });
      const before = await page.evaluate(() => window.qav.keysRead);
      const screen = await rows(page);
      for (const key of ['F5', 'F11', 'F12', 'Shift+F5', 'Control+F5', 'Control+F4', 'Alt+F7',
                         'Alt+ArrowLeft', 'Alt+ArrowRight', 'Control+PageDown',
                         'Control+PageUp', 'Control+Shift+KeyI', 'Control+KeyL', 'Alt+Digit1',
                         'Control+Digit1', 'Control+Minus', 'Shift+Tab']) {
        await page.focus('#entry');
        await page.keyboard.press(key);
      }
      await quiet(page);
      assert.deepEqual(await page.evaluate(() => window.prevented), []);
      assert.equal(await page.evaluate(() => window.qav.keysRead), before, 'none reached the program');
      assert.deepEqual(await rows(page), screen);
    }));

  test('types in a paste of 200,000 characters', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      // One long line that the entry refuses past its 255 characters, an Enter, and a "2" for
      // the next entry: the end of the paste must arrive, in order, after all the rest.
      const text = `${'7'.repeat(199_997)}\r\n2`;
      assert.equal(text.length, 200_000);
      const before = await page.evaluate(() => window.qav.keysRead);
      await page.evaluate((t) => {
        const data = new DataTransfer();
        data.setData('text/plain', t);
        document.getElementById('entry').dispatchEvent(
          new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
      await page.waitForFunction((n) => window.qav.keysRead >= n, before + 199_999,
                                 { timeout: 30_000 });
      await quiet(page);
      assert.equal(await page.evaluate(() => window.qav.keysRead), before + 199_999);
      // The line took its 255 characters and refused the rest; the number it made was refused.
      const shown = (await rows(page)).map((r) => r.trimEnd()).join('\n');
      const line = shown.match(/Your answer is {2}(7[7\n]*)\n/)?.[1] ?? '';
      assert.equal(line.replaceAll('\n', '').length, 255);
      assert.match(shown, /Redo from start\n\s+Your answer is {2}2\s*$/);
    }));

  // A phone on its side with its keyboard up: rows of 8 px do not all fit, and the page keeps
  // the entry line and the footer in view.
  test('keeps the entry line and the footer in view in a short window', () => withProgram(
    'index.html?program=QAVWORDS', async (page) => {
      const inView = (selector) => page.evaluate((s) => {
        const box = document.querySelector(s).getBoundingClientRect();
        const room = document.getElementById('screen').getBoundingClientRect();
        return box.height > 0 && box.top >= room.top - 0.5 && box.bottom <= room.bottom + 0.5 &&
               box.bottom <= innerHeight;
      }, selector);
      const rowHeight = await page.evaluate(
        () => document.querySelector('.row').getBoundingClientRect().height);
      assert.ok(rowHeight >= 8, `rows ${rowHeight} px high`);
      assert.ok(await inView('#cursor'), 'the entry line is in view');
      await pressKeys(page, ['1', 'Enter']);
      const footer = await rowWith(page, 'Please press any key');
      assert.ok(footer > 0);
      assert.ok(await inView(`.row:nth-child(${footer})`), 'the footer is in view');
    }, { viewport: { width: 844, height: 160 } }));

  test('shows the cursor as the entry line\'s mode: underline, block in insert mode', () =>
    withProgram('index.html?program=QAVWORDS', async (page) => {
      const cursor = () => page.evaluate(() => {
        const c = document.getElementById('cursor');
        const cell = c.parentElement.getBoundingClientRect();
        const box = c.getBoundingClientRect();
        return { shape: c.classList.contains('block') ? 'block' : 'underline',
                 column: Math.round((box.left - cell.left) / (cell.width / 80)) + 1,
                 tall: box.height / cell.height };
      });
      const first = await cursor();
      assert.equal(first.shape, 'underline');
      assert.ok(first.tall < 0.3, `underline ${first.tall} of the row`);
      await pressKeys(page, ['1', 'Insert']);
      const insert = await cursor();
      assert.equal(insert.shape, 'block');
      assert.ok(insert.tall >= 0.45, `block ${insert.tall} of the row`);
      // Right behind the digit typed.
      const answer = (await rows(page)).find((r) => r.includes('Your answer is'));
      assert.equal(insert.column, answer.indexOf('1', answer.indexOf('is')) + 2);
      await pressKeys(page, ['Insert']);
      assert.equal((await cursor()).shape, 'underline');
    }));

  // A refused key sounds the bell as a short tone; nothing sounds, and no sound is even made
  // ready, before the reader's first key; the mute switch is kept for the next visit.
  test('sounds a refused key, never before the first key, and can be muted', async () => {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url);
    try {
      await context.addInitScript(() => {
        window.sound = { contexts: 0, tones: 0 };
        const Original = window.AudioContext;
        window.AudioContext = class extends Original {
          constructor(...a) {
            super(...a);
            ++window.sound.contexts;
          }
        };
        const start = OscillatorNode.prototype.start;
        OscillatorNode.prototype.start = function (...a) {
          ++window.sound.tones;
          return start.apply(this, a);
        };
      });
      await gotoProgram(page, `${shared.site.url}index.html?program=QAVWORDS`);
      await page.waitForTimeout(300);
      assert.deepEqual(await page.evaluate(() => window.sound), { contexts: 0, tones: 0 });
      await pressKeys(page, ['1']);
      assert.equal(await page.evaluate(() => window.sound.tones), 0, 'an accepted key is quiet');
      await pressKeys(page, ['ArrowUp']);
      assert.equal(await page.evaluate(() => window.sound.tones), 1, 'a refused key sounds');
      await page.click('#sound');
      assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'false');
      await pressKeys(page, ['sleep:250', 'ArrowUp']);
      assert.equal(await page.evaluate(() => window.sound.tones), 1, 'muted');
      await gotoProgram(page, `${shared.site.url}index.html?program=QAVWORDS`);
      assert.equal(await page.getAttribute('#sound', 'aria-pressed'), 'false', 'kept');
      await pressKeys(page, ['ArrowUp']);
      assert.equal(await page.evaluate(() => window.sound.tones), 0);
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  });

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

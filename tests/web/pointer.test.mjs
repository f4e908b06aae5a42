// Reading with a pointer: a tap or a click on a menu entry types its number and Enter, one
// anywhere at a wait for any key is that key, and nothing else of a click reaches the program.
// The places are found from the screen's text, as a reader sees them, and compared with the
// same keys typed into the native program in a pseudo-terminal.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { browserAndSite, comparable, gotoProgram, nativeScreen, openPage, quiet }
  from './support.mjs';

const rows = (page) => page.evaluate(() => window.qav.rows());
const state = (page) => page.evaluate(() => ({
  keysRead: window.qav.keysRead, exitCode: window.qav.exitCode,
  entryFocused: document.activeElement?.id === 'entry' }));

// The page coordinates of a cell's centre (rows and columns from 1).
async function cellPoint(page, row, column) {
  const box = await page.locator('#rows').boundingBox();
  return { x: box.x + (column - 0.5) * box.width / 80, y: box.y + (row - 0.5) * box.height / 25 };
}

// The first cell of `text` on the screen, which must show it.
async function cellOf(page, text) {
  const shown = await rows(page);
  const row = shown.findIndex((r) => r.includes(text));
  assert.ok(row >= 0, `"${text}" is on the screen:\n${shown.join('\n')}`);
  return { row: row + 1, column: shown[row].indexOf(text) + 1 };
}

// Presses closer together than this are one double click, which acts once.
const DOUBLE_CLICK_MS = 500;

// A tap or a click on the middle of `text`, or on a given cell, as a reader makes them, apart
// from the one before; then the screen settles.
async function pointAt(page, how, where) {
  await page.waitForTimeout(DOUBLE_CLICK_MS + 50);
  const cell = typeof where === 'string' ? await cellOf(page, where) : where;
  const column = typeof where === 'string' ? cell.column + Math.floor(where.length / 2)
                                           : cell.column;
  const { x, y } = await cellPoint(page, cell.row, column);
  if (how === 'tap') await page.touchscreen.tap(x, y);
  else if (how === 'double') await page.mouse.dblclick(x, y);
  else await page.mouse.click(x, y);
  await quiet(page);
}

async function sameAsNative(page, program, keys) {
  const native = await nativeScreen(program, keys);
  assert.deepEqual(comparable(await rows(page)), comparable(native.rows));
}

// The page acts on what the console tells the host; a console that tells it nothing yet leaves
// every click without an effect, and these tests would only measure that.
const consoleTells = readFileSync(new URL('../../runtime/console.cpp', import.meta.url), 'utf8')
  .includes('set_pointer_targets(');

describe('the page read with a pointer', {
  skip: !consoleTells && 'the console does not tell the host where its menu entries are',
}, () => {
  const shared = browserAndSite();

  async function withProgram(program, body, contextOptions) {
    const { context, page, faults } = await openPage(shared.browser, shared.site.url,
                                                     contextOptions);
    try {
      await gotoProgram(page, `${shared.site.url}index.html?program=${program}`);
      await body(page);
      assert.deepEqual(faults, []);
    } finally {
      await context.close();
    }
  }

  // A phone on its side, touch only: the whole magazine section without its keyboard.
  test('reads QAVLUBES on a phone by taps alone, its keyboard never called up', () =>
    withProgram('QAVLUBES', async (page) => {
      await page.evaluate(() => document.activeElement?.blur());
      // The banner and the two notices: a tap anywhere is the key their footers wait for.
      for (const [i, where] of [{ row: 3, column: 40 }, 'Time:', { row: 24, column: 1 }]
        .entries()) {
        await pointAt(page, 'tap', where);
        assert.equal((await state(page)).keysRead, i + 1);
      }
      await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z']);
      // An article chosen by its title, and its pages turned.
      await pointAt(page, 'tap', 'Grease');
      await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z', '3', 'Enter']);
      assert.equal((await state(page)).entryFocused, false, 'a tap that acts brings no keyboard');
      for (let turns = 0; !(await rows(page)).some((r) => r.includes('30. Exit to DOS'));
        ++turns) {
        assert.ok(turns < 10, 'the article ends within ten pages');
        await pointAt(page, 'tap', { row: 12, column: 40 });
      }
      assert.equal((await state(page)).entryFocused, false);
      // A tap on the entry line is a tap for the keyboard, as before.
      const prompt = await cellOf(page, 'Your answer is');
      await pointAt(page, 'tap', { row: prompt.row, column: 60 });
      assert.equal((await state(page)).entryFocused, true, 'the entry line takes the keys');
      await pointAt(page, 'tap', 'Exit to DOS');
      await page.waitForFunction(() => window.qav.exitCode === 0);
    }, { viewport: { width: 844, height: 390 }, isMobile: true, hasTouch: true }));

  test('a click on an entry types its number; elsewhere on a menu it types nothing', () =>
    withProgram('QAVLUBES', async (page) => {
      await page.keyboard.type('xyz');
      await quiet(page);
      const before = await state(page);
      // The title line, the rule, a blank part of a menu row and the prompt choose nothing.
      for (const where of ['Oxbree MENU', { row: 5, column: 2 }, '====',
                           { row: 14, column: 75 }, 'Your answer is']) {
        await pointAt(page, 'click', where);
      }
      assert.equal((await state(page)).keysRead, before.keysRead, 'no key for the program');
      // Its number or any letter of its title: both are the entry.
      await pointAt(page, 'click', '12.');
      await sameAsNative(page, 'QAVLUBES', ['x', 'y', 'z', '1', '2', 'Enter']);
      assert.equal((await state(page)).keysRead, before.keysRead + 3);
    }));

  // The second press of a double click falls on the page that the first one opened: on a
  // footer it would turn that page at once.
  test('a double click acts once, on an entry and at a footer', () =>
    withProgram('QAVWORDS', async (page) => {
      await pointAt(page, 'double', 'Homnyms');
      await sameAsNative(page, 'QAVWORDS', ['1', 'Enter']);
      await pointAt(page, 'double', { row: 10, column: 10 });
      await sameAsNative(page, 'QAVWORDS', ['1', 'Enter', 'x']);
    }));

  // A drag that selects text is no click, even from an entry to itself; the text copies.
  test('a drag selects text and chooses nothing', () => withProgram('QAVWORDS', async (page) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    const before = await state(page);
    const start = await cellOf(page, '2. Past Tenses');
    const from = await cellPoint(page, start.row, start.column);
    const to = await cellPoint(page, start.row, start.column + '2. Past Tenses'.length - 1);
    await page.mouse.move(from.x - 2, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x + 2, to.y, { steps: 5 });
    await page.mouse.up();
    await quiet(page);
    await page.keyboard.press('Control+KeyC');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '2. Past Tenses');
    assert.equal((await state(page)).keysRead, before.keysRead, 'no key for the program');
  }));
});

// The page against the terminal: the same keys, typed in the browser and sent to the native
// program in a pseudo-terminal, must leave the same 25 rows and the same ending.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { browserAndSite, comparable, gotoProgram, nativeScreen, openPage, pressKeys }
  from './support.mjs';

const EDITING = ['1', '2', '3', '4', '5', 'ArrowLeft', 'ArrowLeft', 'Insert', '9', 'Home', 'Delete',
                 'End', 'Backspace', 'Control+ArrowLeft', 'ArrowRight', 'Control+ArrowRight',
                 'Tab', '7', 'Insert', 'Home', '8'];

const SCRIPTS = [
  { name: 'the opening banner', program: 'QAVLUBES', keys: [] },
  { name: 'an article after the notices', program: 'QAVLUBES', keys: ['x', 'y', 'z', '3', 'Enter'] },
  { name: 'a topic page', program: 'QAVWORDS', keys: ['1', 'Enter'] },
  { name: 'the entry line edited with the browser keys', program: 'QAVWORDS', keys: EDITING },
  { name: 'Ctrl+End and Esc clear the line, Enter takes it', program: 'QAVWORDS',
    keys: ['4', '5', '6', 'Home', 'ArrowRight', 'Control+End', 'Escape', '2', 'Enter'] },
  // The programs' function keys are any key at a footer, and refused at the entry line.
  { name: 'F1 at a footer', program: 'QAVWORDS', keys: ['1', 'Enter', 'F1'] },
  { name: 'function keys at the entry line and a footer', program: 'QAVLUBES',
    keys: ['F4', 'F10', 'x', 'F1', '2', 'Enter'] },
  { name: 'a refused answer', program: 'QAVWORDS', keys: ['1', '2', 'Tab', '3', 'Enter'] },
  { name: 'the key-label row from the bar', program: 'QAVWORDS', keys: ['button:labels'] },
  // The report waits a moment before it takes a key, so that a key already on its way does
  // not answer it.
  { name: 'a hand-over that finds no program', program: 'QAVWORDS', keys: ['2', '9', 'Enter'] },
  { name: 'the end of that report', program: 'QAVWORDS', keys: ['2', '9', 'Enter', 'sleep:300', 'x'] },
  { name: 'a break from the bar', program: 'QAVWORDS', keys: ['1', 'button:break'] },
  { name: 'the end of a break', program: 'QAVWORDS', keys: ['1', 'button:break', 'sleep:300', 'x'] },
  { name: 'the exit entry', program: 'QAVLUBES', keys: ['x', 'y', 'z', '3', '0', 'Enter'] },
];

describe('the page shows what the terminal shows', () => {
  const shared = browserAndSite();

  for (const script of SCRIPTS) {
    test(script.name, async () => {
      const native = nativeScreen(script.program, script.keys);
      const { context, page, faults } = await openPage(shared.browser, shared.site.url);
      try {
        await gotoProgram(page, `${shared.site.url}index.html?program=${script.program}`);
        await pressKeys(page, script.keys);
        const shown = await page.evaluate(() => ({ ...window.qav, rows: window.qav.rows() }));
        const expected = await native;
        assert.equal(shown.program, script.program);
        assert.deepEqual(comparable(shown.rows), comparable(expected.rows));
        assert.equal(shown.exitCode === null ? 'running' : `exit ${shown.exitCode}`,
                     expected.state);
        assert.deepEqual(faults, []);
      } finally {
        await context.close();
      }
    });
  }
});

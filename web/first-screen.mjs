// The first screen a program shows, as its cells: the site's own module and glue code run in
// node, with a host that keeps the first frame the program draws, a clock that stands still at
// a given moment (so that the same build always draws the same picture) and no keys.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

export const COLUMNS = 80;
export const ROWS = 25;

// Resolves with { text, attributes, cursor }: the 2,000 characters (as the page shows them) and
// attribute bytes, row by row, and the cursor's row, column (from 1) and shape (0: hidden).
export function firstScreen(programs, program, moment) {
  const glue = readFileSync(join(programs, 'papertrove.js'), 'utf8');
  const code = readFileSync(join(programs, 'papertrove.wasm'));
  const fixed = moment.getTime();
  // The glue code reads the clock through Date; only `new Date()` and Date.now() are asked.
  class StoppedClock extends Date {
    constructor(...given) {
      super(...(given.length ? given : [fixed]));
    }

    static now() {
      return fixed;
    }
  }
  const realm = vm.createContext({ Date: StoppedClock, WebAssembly, console, setTimeout,
                                   clearTimeout, TextDecoder, performance });
  vm.runInContext(`${glue}\nglobalThis.qavCreateProgram = qavCreateProgram;`, realm,
                  { filename: 'papertrove.js' });
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`${program} drew nothing in 10 s`)), 10_000);
    const end = (result, value) => {
      clearTimeout(timer);
      result(value);
    };
    realm.qavCreateProgram({
      program,
      screen: {
        draw(text, attributes, changed, row, column, shape) {
          end(done, { text: Uint16Array.from(text), attributes: Uint8Array.from(attributes),
                      cursor: { row, column, shape } });
        },
        readKey: () => 0,
        // The first frame is drawn when the program first waits for a key, which never comes.
        wait() {},
        exit: (status) => end(fail, new Error(`${program} ended (${status}) before it drew`)),
        pointerTargets() {},
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(code, imports)
          .then(({ instance, module }) => receive(instance, module))
          .catch((e) => end(fail, e));
        return {};
      },
      onAbort: (what) => end(fail, new Error(`${program} failed: ${what}`)),
    }).catch?.((e) => end(fail, e));
  });
}

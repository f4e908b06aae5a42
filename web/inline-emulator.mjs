// The terminal emulator's bundle as the text of an inline module script. The bundle is an ES
// module whose one export is its Terminal class; written into a page it cannot be imported,
// so it leaves the class in globalThis.qavEmulator, where the page's script takes it.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export function inlineEmulator(modules) {
  const bundle = readFileSync(join(modules, '@xterm/xterm/lib/xterm.mjs'), 'utf8');
  const exported =
    /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*(\/\/# sourceMappingURL=\S*\s*)?$/;
  if (!exported.test(bundle) || bundle.match(/\bexport\s*\{/g).length !== 1) {
    throw new Error('the terminal emulator no longer ends with its one export, ' +
                    '`export{... as Terminal}`: the page cannot take its class');
  }
  return `\n${bundle.replace(exported, 'globalThis.qavEmulator = { Terminal: $1 };\n')}`;
}

export function emulatorStyle(modules) {
  return readFileSync(join(modules, '@xterm/xterm/css/xterm.css'), 'utf8');
}

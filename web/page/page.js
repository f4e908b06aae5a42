// The web edition's page: a terminal emulator that is fed the program's own terminal bytes, the
// keys that a browser keeps for itself as buttons, and window.qav for tests and scripts.
const PROGRAMS = ['QAVLUBES', 'QAVWORDS'];
const COLUMNS = 80;
const ROWS = 25;
const FONT = 'DejaVu Sans Mono CP437';
const CTRL_T = 0x14;
const CTRL_C = 0x03;

const $ = (id) => document.getElementById(id);
const status = $('status');
const again = $('again');
const keyButtons = [$('labels'), $('break')];

// DOS names have no case.
const asked = (new URLSearchParams(location.search).get('program') ?? PROGRAMS[0]).toUpperCase();
const program = PROGRAMS.includes(asked) ? asked : null;

const qav = { program, exitCode: null, rows: () => [] };
window.qav = qav;

for (const link of document.querySelectorAll('#bar a[data-program]')) {
  if (link.dataset.program === program) link.setAttribute('aria-current', 'page');
}

// What the program writes, kept until the terminal emulator is up: the program may well be
// ready first. What it wrote by then goes into the terminal before the terminal is on the
// page, so that the first paint is the program's screen rather than a blank one; frames are
// told of (qav-frame) only once they can be seen.
class Display {
  constructor() {
    this.term = null;
    this.early = [];
    this.wrote = false;
    this.shown = false;
    this.untold = false;
  }

  write(bytes) {
    if (!this.wrote) {
      this.wrote = true;
      performance.mark('qav-program-output');
    }
    if (this.term) {
      this.term.write(bytes, () => this.parsed());
    } else {
      this.early.push(bytes);
    }
  }

  // Resolves once what the program wrote so far is in the terminal.
  take(term) {
    this.term = term;
    const early = this.early;
    this.early = null;
    return new Promise((resolve) => {
      if (!early.length) resolve();
      early.forEach((bytes, i) => term.write(bytes, () => {
        this.parsed();
        if (i === early.length - 1) resolve();
      }));
    });
  }

  // The terminal is on the page.
  show() {
    this.shown = true;
    if (this.untold) {
      this.untold = false;
      frameShown();
    }
  }

  parsed() {
    if (this.shown) {
      frameShown();
    } else {
      this.untold = true;
    }
  }
}

// The page's half of the host: what the program writes goes to the display; typed keys wait
// here until the program reads them, also while it sleeps.
class Connection {
  constructor(display, onExit) {
    this.display = display;
    this.onExit = onExit;
    this.keys = [];
    this.wakeUp = null;
    this.timer = 0;
    this.ended = false;
  }

  write(bytes) {
    this.display.write(bytes);
  }

  read(into) {
    const n = Math.min(into.length, this.keys.length);
    into.set(this.keys.splice(0, n));
    return n;
  }

  wait(timeoutMs, wakeUp) {
    if (this.keys.length) {
      wakeUp();
      return;
    }
    this.wakeUp = wakeUp;
    if (timeoutMs >= 0) this.timer = setTimeout(() => this.wake(), timeoutMs);
  }

  exit(code) {
    this.ended = true;
    this.keys.length = 0;
    this.onExit(code);
  }

  type(bytes) {
    if (this.ended) return;
    this.keys.push(...bytes);
    this.wake();
  }

  wake() {
    clearTimeout(this.timer);
    this.timer = 0;
    const wakeUp = this.wakeUp;
    this.wakeUp = null;
    if (wakeUp) wakeUp();
  }
}

// What can wait until the first screen is painted.
const afterFirstPaint = [];
let firstFrame = true;
function frameShown() {
  if (firstFrame) {
    firstFrame = false;
    performance.mark('qav-first-frame');
    // After the animation frame in which the terminal paints it.
    requestAnimationFrame(() => setTimeout(() => {
      for (const task of afterFirstPaint.splice(0)) task();
    }));
  }
  window.dispatchEvent(new Event('qav-frame'));
}

// Cached for reading offline.
afterFirstPaint.push(() => {
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline copy:', e));
  }
});

// The largest font size, in quarter pixels, at which the 80 x 25 cells fit the room: first
// from the font's own measures, so that the terminal opens at its size.
function fontSizeFor(room) {
  const context = document.createElement('canvas').getContext('2d');
  context.font = `100px "${FONT}"`;
  const m = context.measureText('W');
  const width = m.width / 100;
  const height = (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) / 100;
  const size = Math.min(room.clientWidth / (COLUMNS * width), room.clientHeight / (ROWS * height));
  return Math.max(6, Math.floor(size * 4) / 4) || 16;
}

// Then from what the terminal really shows: cell sizes are rounded to whole device pixels.
function fit(term) {
  const room = $('screen');
  const grid = term.element?.querySelector('.xterm-screen');
  if (!grid || !grid.offsetWidth || !room.clientWidth) return;
  let size = term.options.fontSize;
  const scale = Math.min(room.clientWidth / grid.offsetWidth, room.clientHeight / grid.offsetHeight);
  const best = Math.max(6, Math.floor(size * scale * 4) / 4);
  if (best > size + 0.25 || best < size) term.options.fontSize = size = best;
  for (let i = 0; i < 8 && size > 6; ++i) {
    if (grid.offsetWidth <= room.clientWidth && grid.offsetHeight <= room.clientHeight) break;
    term.options.fontSize = size -= 0.25;
  }
}

function setupReader(term) {
  const reader = $('reader');
  const set = (on) => {
    term.options.screenReaderMode = on;
    reader.setAttribute('aria-pressed', String(on));
    try {
      localStorage.setItem('qav-screen-reader', on ? '1' : '0');
    } catch {
      // storage may be off; the choice then lasts for this page only
    }
  };
  let saved = null;
  try {
    saved = localStorage.getItem('qav-screen-reader');
  } catch {
    // as above
  }
  if (saved === '1') set(true);
  reader.addEventListener('click', () => {
    set(reader.getAttribute('aria-pressed') !== 'true');
    term.focus();
  });
}

async function main() {
  if (!program) {
    status.textContent = `There is no program ${asked} on this disk.`;
    for (const b of [...keyButtons, $('reader')]) b.disabled = true;
    return;
  }
  document.title = `${program} - QAV's Papertrove`;
  if (location.protocol === 'file:') {
    status.textContent = 'Opened as a file, the page cannot load its program: serve this ' +
                         'folder over HTTP (tools/web in the source tree does).';
    return;
  }
  // The program's code, asked for and compiled from the page's head on, and its glue code,
  // written into the page by the site build.
  const compiledCode = globalThis.qavProgramCode;
  const createProgram = globalThis.qavCreateProgram;
  const font = document.fonts.load(`16px "${FONT}"`);

  const display = new Display();
  let term = null;
  let connection = null;
  const ended = () => {
    for (const b of keyButtons) b.disabled = true;
    again.hidden = false;
  };
  const launch = (compiled, restart) => {
    connection = new Connection(display, (code) => {
      qav.exitCode = code;
      status.textContent = `${program} ended with exit code ${code}.`;
      ended();
      again.focus();
    });
    qav.exitCode = null;
    status.textContent = '';
    again.hidden = true;
    for (const b of keyButtons) b.disabled = false;
    // Started again: the screen as a new program finds it.
    if (restart && term) {
      term.reset();
      term.focus();
    }
    return createProgram({
      program,
      terminal: connection,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
      // A fault inside the program: it cannot go on, and the reader is told so.
      onAbort(what) {
        connection.ended = true;
        status.textContent = `${program} failed: ${what}`;
        ended();
      },
    });
  };
  // The program runs as soon as its code is here, the terminal may come after it: what it
  // writes meanwhile waits in the display.
  const running = compiledCode.then((compiled) => {
    again.addEventListener('click', () => launch(compiled, true));
    return launch(compiled, false);
  });

  // The emulator came inside the page, ahead of this script (the site build puts it there).
  const { Terminal } = globalThis.qavEmulator;
  // Measured with the font it will show, not a fallback.
  await font;
  // The program's code is compiled off this thread, but taken in and handed over in tasks of
  // this one: a turn for them before the terminal is made, which runs meanwhile.
  await new Promise((resolve) => setTimeout(resolve));
  term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    scrollback: 0,
    fontFamily: `"${FONT}", monospace`,
    fontSize: fontSizeFor($('screen')),
    lineHeight: 1,
    cursorBlink: false,
    drawBoldTextInBrightColors: false,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
             cursorAccent: '#000000' },
  });
  // The program before the terminal is shown when its code is about to be ready, so that the
  // terminal's first paint is the program's screen. Not for long, though: a slow download
  // shows the terminal first, and so does code that cannot be had (the error comes below).
  await Promise.race([compiledCode.catch(() => {}),
                      new Promise((resolve) => setTimeout(resolve, 20))]);
  await display.take(term);
  qav.rows = () => {
    const buffer = term.buffer.active;
    const rows = [];
    for (let y = 0; y < ROWS; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      rows.push((line ? line.translateToString(false, 0, COLUMNS) : '').padEnd(COLUMNS));
    }
    return rows;
  };
  term.open($('screen'));
  performance.mark('qav-terminal-open');
  term.textarea?.setAttribute('enterkeyhint', 'enter');
  new ResizeObserver(() => fit(term)).observe($('screen'));
  setupReader(term);

  const encoder = new TextEncoder();
  term.onData((data) => connection?.type(encoder.encode(data)));
  // A tap on the screen brings up a phone's keyboard.
  $('screen').addEventListener('click', () => term.focus());
  for (const [button, key] of [[$('labels'), CTRL_T], [$('break'), CTRL_C]]) {
    // The screen keeps the focus.
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      connection?.type([key]);
      term.focus();
    });
  }
  display.show();
  afterFirstPaint.push(() => {
    if (qav.exitCode === null) term.focus();
  });
  await running;
}

main().catch((e) => {
  status.textContent = `The program could not be started: ${e.message}`;
  throw e;
});

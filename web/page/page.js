// The web edition's page: the program's own screen drawn as 25 rows of coloured text, its keys
// taken from the browser as a PC keyboard gives them, the keys that a browser keeps for itself
// as buttons, and window.qav for tests and scripts.
const COLUMNS = 80;
const ROWS = 25;
const CTRL_T = 0x14;
const CTRL_C = 0x03;
// What an unknown program name may take of the status line.
const NAME_SHOWN = 40;

const $ = (id) => document.getElementById(id);
const status = $('status');
const again = $('again');
// The text box that takes the keys. It goes into the page once the first screen is painted: a
// text box in the page when it has been parsed has the browser look over its form fields
// (autofill) with a layout of its own, before the programs' code has its turn.
const entry = document.createElement('input');
for (const [name, value] of Object.entries({
  id: 'entry', type: 'text', 'aria-label': 'Entry line', 'aria-describedby': 'hint',
  'aria-keyshortcuts': 'F6', autocomplete: 'off', autocapitalize: 'off', autocorrect: 'off',
  spellcheck: 'false', enterkeyhint: 'enter',
})) {
  entry.setAttribute(name, value);
}
const keyButtons = [$('labels'), $('break')];

// The program asked for, the size rule and the cursor, from the script that showed the first
// screen while the page was parsed.
const early = window.qavEarly;
const { asked, program } = early;

const qav = { program, exitCode: null, keysRead: 0, rows: () => [] };
window.qav = qav;

for (const link of document.querySelectorAll('#bar a[data-program]')) {
  if (link.dataset.program === program) link.setAttribute('aria-current', 'page');
}

const stored = (name) => {
  try {
    return localStorage.getItem(name);
  } catch {
    return null;  // storage may be off; a choice then lasts for this page only
  }
};
const store = (name, value) => {
  try {
    localStorage.setItem(name, value);
  } catch {
    // as above
  }
};

// ---- The screen: 25 rows of spans, one per run of cells in the same attribute ----

// The 16 colours and blink of an attribute, as the style sheet names them.
const ATTRIBUTE_CLASS = Array.from({ length: 256 }, (_, a) =>
  `f${a & 15} b${(a >> 4) & 7}${a & 128 ? ' k' : ''}`);

// The screen as a reader hears it: its rows in lines of text, each line as many rows as its
// sentence runs over, blank rows left out (they end a paragraph). A row goes on in the next
// when it was wrapped: its text reaches so far to the right that the next row's first word
// would not have fitted after it within its paragraph's width. A rule, or a row that starts
// with an entry's number, begins a line of its own. Each line is a list of row numbers.
const ENTRY_NUMBER = /^\s*\d+\.\s/;
const NO_WORDS = /^[^\p{L}\p{N}]*$/u;
function readingLines(text) {
  const lines = [];
  let r = 0;
  while (r < ROWS) {
    if (!text[r].trim()) {
      ++r;
      continue;
    }
    let end = r;
    while (end < ROWS && text[end].trim()) ++end;
    const width = Math.max(...text.slice(r, end).map((row) => row.trimEnd().length));
    let line = [r];
    for (let next = r + 1; next < end; ++next) {
      const before = text[next - 1];
      const firstWord = text[next].trim().split(/\s/)[0];
      const wrapped = before.trimEnd().length + 1 + firstWord.length > width &&
                      !ENTRY_NUMBER.test(text[next]) && !NO_WORDS.test(text[next]) &&
                      !NO_WORDS.test(before);
      if (wrapped) {
        line.push(next);
      } else {
        lines.push(line);
        line = [next];
      }
    }
    lines.push(line);
    r = end;
  }
  return lines;
}

// A line's text from the rows wanted of it, each row's run of spaces said as one.
const lineText = (text, rows) => rows.map((r) => text[r].trim().replace(/\s+/g, ' ')).join(' ');

class Screen {
  constructor(rows, cursor, said, reading, copy) {
    this.rows = [];
    this.text = [];
    this.cursor = cursor;
    this.said = said;
    this.reading = reading;
    // The words before the entry line, as the frame that began it showed them.
    this.prompt = '';
    this.promptEnd = 0;
    this.cursorRow = 1;
    this.cursorColumn = 1;
    this.cursorShape = 0;
    // The rows of the first screen's copy, if it is shown; else empty rows until the
    // program's first frame fills every one: blank rows laid out before it would be work on
    // the thread the programs' code waits for.
    if (copy) this.rows = [...rows.children];
    for (let r = this.rows.length; r < ROWS; ++r) {
      const row = document.createElement('div');
      row.className = 'row';
      rows.append(row);
      this.rows.push(row);
    }
    // The rows' text is the program's, blank until its first frame; what the copy shows is
    // not said again when that frame brings the same screen.
    this.text = Array(ROWS).fill(' '.repeat(COLUMNS));
    this.copied = copy ? this.rows.map((row) => row.textContent) : null;
    // The copy's cursor, which the first screen's script has put in place.
    if (copy) {
      this.cursorRow = copy.cursor.row;
      this.cursorColumn = copy.cursor.column;
      this.cursorShape = copy.cursor.shape;
      this.findPrompt(this.copied);
    }
    this.read(this.copied ?? this.text);
  }

  // The words left of the cursor, when a frame brings more than an entry line's edit.
  findPrompt(text) {
    const row = text[this.cursorRow - 1] ?? '';
    this.promptEnd = this.cursorShape ? this.cursorColumn - 1 : 0;
    this.prompt = row.slice(0, this.promptEnd).trim().replace(/\s+/g, ' ');
  }

  // The reading copy: the lines of the screen but the entry line's row, which is the text
  // box's, a paragraph each.
  read(text) {
    const entryRow = this.cursorShape ? this.cursorRow - 1 : -1;
    const lines = [];
    for (const line of readingLines(text)) {
      const rows = line.filter((r) => r !== entryRow);
      if (rows.length) lines.push(lineText(text, rows));
    }
    // Only the paragraphs that change: each change is an event for a screen reader to weigh.
    const paragraphs = this.reading.children;
    lines.forEach((line, i) => {
      if (i >= paragraphs.length) this.reading.append(document.createElement('p'));
      if (paragraphs[i].textContent !== line) paragraphs[i].textContent = line;
    });
    while (paragraphs.length > lines.length) paragraphs[lines.length].remove();
  }

  // Blank in light grey on black, as a program finds the screen.
  clear() {
    const blank = ' '.repeat(COLUMNS);
    for (let r = 0; r < ROWS; ++r) {
      const span = document.createElement('span');
      span.className = ATTRIBUTE_CLASS[7];
      span.textContent = blank;
      this.rows[r].replaceChildren(span);
      this.text[r] = blank;
    }
    this.cursor.hidden = true;
    this.cursorShape = 0;
    this.said.replaceChildren();
    this.prompt = '';
    this.promptEnd = 0;
    this.reading.replaceChildren();
  }

  // Rows whose bit is set in `changed` are drawn anew from the program's cells.
  draw(text, attributes, changed, cursorRow, cursorColumn, cursorShape) {
    // The frame that takes over from the copy brings the same screen, its clock perhaps a
    // second on: the reader has been given it already.
    const before = changed && !this.copied ? [...this.text] : null;
    this.copied = null;
    for (let r = 0; r < ROWS; ++r) {
      if (!(changed & (1 << r))) continue;
      const base = r * COLUMNS;
      const spans = [];
      let start = 0;
      for (let c = 1; c <= COLUMNS; ++c) {
        if (c < COLUMNS && attributes[base + c] === attributes[base + start]) continue;
        const span = document.createElement('span');
        span.className = ATTRIBUTE_CLASS[attributes[base + start]];
        span.textContent = String.fromCharCode.apply(null, text.subarray(base + start, base + c));
        spans.push(span);
        start = c;
      }
      this.rows[r].replaceChildren(...spans);
      this.text[r] = String.fromCharCode.apply(null, text.subarray(base, base + COLUMNS));
    }
    // An edit of the entry line changes its row alone and keeps the cursor there.
    const edit = changed === (1 << (cursorRow - 1)) && cursorRow === this.cursorRow &&
                 cursorShape && this.cursorShape;
    this.placeCursor(cursorRow, cursorColumn, cursorShape, attributes, changed);
    if (!changed) return false;
    if (!edit) {
      this.findPrompt(this.text);
      this.read(this.text);
    }
    return before ? this.tell(before, cursorShape ? cursorRow : 0) : false;
  }

  // What a frame brings that the screen did not show before (a new page, a refusal, a notice)
  // is said once, politely, after what is being said, in the reading copy's lines: not the
  // lines that a scroll only moved, and not an edit of the entry line, which the text box
  // says. The words before a new entry line are said with what came with them.
  tell(before, entryRow) {
    const shown = new Map();
    for (const line of before) {
      const t = line.trim();
      if (t) shown.set(t, (shown.get(t) ?? 0) + 1);
    }
    const told = new Set();
    this.text.forEach((line, r) => {
      const t = line.trim();
      if (!t || r === entryRow - 1) return;
      const left = shown.get(t) ?? 0;
      if (left) shown.set(t, left - 1);
      else told.add(r);
    });
    if (!told.size) return false;
    const lines = [];
    for (const line of readingLines(this.text)) {
      const rows = line.filter((r) => told.has(r));
      if (rows.length) lines.push(lineText(this.text, rows));
    }
    if (entryRow && this.prompt) lines.push(this.prompt);
    // A new paragraph each time: a screen reader takes the same words set again as the same
    // message and drops them, as when a second refusal brings what the first did.
    const message = document.createElement('p');
    message.textContent = lines.join('\n');
    this.said.replaceChildren(message);
    return true;
  }

  placeCursor(row, column, shape, attributes, changed) {
    const moved = row !== this.cursorRow || column !== this.cursorColumn ||
                  shape !== this.cursorShape || (changed & (1 << (row - 1)));
    this.cursorRow = row;
    this.cursorColumn = column;
    this.cursorShape = shape;
    if (!shape) {
      this.cursor.hidden = true;
    } else if (moved) {
      const attribute = attributes ? attributes[(row - 1) * COLUMNS + column - 1] : 7;
      early.showCursor(this.rows[row - 1], column, shape, attribute & 15);
    }
  }

  rowsText() {
    return [...this.text];
  }
}

// ---- The size: the largest font at which the 80 x 25 cells fit, or a scrolling screen ----

class Fit {
  constructor(room, frame, rows, screen) {
    this.room = room;
    this.frame = frame;
    this.rows = rows;
    this.screen = screen;
    this.scrolls = false;
    this.size = 0;
    this.width = 0;
    this.height = 0;
    // Told after each layout: the size is set before the paint, and no layout is forced. A
    // correction of the rows' own size waits for the next frame: made at once, it would change
    // what was just observed, in the same round, which the browser reports as an error (a
    // resize observer loop) and delivers only a frame later anyway.
    this.checking = 0;
    const observer = new ResizeObserver((entries) => {
      for (const { target, contentRect } of entries) {
        if (target === room) {
          this.fit(contentRect.width, contentRect.height);
        } else {
          const { width, height } = contentRect;
          cancelAnimationFrame(this.checking);
          this.checking = requestAnimationFrame(() => this.check(width, height));
        }
      }
    });
    observer.observe(room);
    observer.observe(rows);
    // A phone's keyboard shrinks the visual viewport, not always the page.
    window.visualViewport?.addEventListener('resize', () => this.followViewport());
  }

  followViewport() {
    const view = window.visualViewport;
    document.documentElement.style.setProperty('--view-height', `${view.height}px`);
  }

  // Before the first frame's rows go in: the size from the room's box, which the page's first
  // layout has placed by then (reading it costs no layout), so that the rows are laid out once,
  // at their size, and not again when the resize observer tells it.
  fitBeforeFirstFrame() {
    if (this.size) return;
    const { width, height } = this.room.getBoundingClientRect();
    this.fit(width, height);
  }

  // The largest size at which the 80 x 25 cells fit the room, or a scrolling screen.
  fit(width, height) {
    if (!width || !height) return;
    this.width = width;
    this.height = height;
    const { size, scrolls } = early.fittedSize(width, height);
    this.scrolls = scrolls;
    this.setSize(size);
  }

  setSize(size) {
    if (size === this.size) return;
    this.size = size;
    this.frame.style.fontSize = `${size}px`;
    this.room.classList.toggle('scrolls', this.scrolls);
    this.keepInView();
  }

  // What the rows really take, should the browser round otherwise: a quarter pixel smaller
  // until they fit.
  check(width, height) {
    if (this.size <= 1 || !this.width) return;
    if (width > this.width + 0.5 || (!this.scrolls && height > this.height + 0.5)) {
      this.setSize(this.size - 0.25);
    }
  }

  // The rows from the cursor's down to the screen's foot when they fit, else from the
  // cursor's row down: the entry line or the footer that waits, and what follows it.
  keepInView() {
    if (!this.scrolls) return;
    const row = this.screen.rows[this.screen.cursorRow - 1];
    const top = row.offsetTop + this.frame.offsetTop;
    const foot = this.frame.offsetTop + this.frame.offsetHeight - this.room.clientHeight;
    this.room.scrollTop = Math.max(0, Math.min(top, foot));
  }
}

// ---- The bell: a short tone as the PC's speaker gives it ----

class Speaker {
  constructor(button) {
    this.button = button;
    this.context = null;
    this.until = 0;
    this.keyed = false;  // no sound before the reader's first key
    this.on = true;
    this.loaded = false;
    button.addEventListener('click', () => {
      this.load();
      this.set(!this.on);
      store('qav-sound', this.on ? 'on' : 'off');
    });
  }

  // The kept choice, asked for once the first screen is painted: the first use of the
  // storage waits on the browser.
  load() {
    if (this.loaded) return;
    this.loaded = true;
    this.set(stored('qav-sound') !== 'off');
  }

  set(on) {
    this.on = on;
    this.button.setAttribute('aria-pressed', String(on));
  }

  ring() {
    this.load();
    if (!this.on || !this.keyed) return;
    if (!this.context) this.context = new AudioContext();
    const context = this.context;
    if (context.state === 'suspended') context.resume();
    const now = context.currentTime;
    // Bells that come while one sounds are one tone, as on the speaker.
    if (now < this.until) return;
    const tone = context.createOscillator();
    const volume = context.createGain();
    tone.type = 'square';
    tone.frequency.value = 896;
    volume.gain.setValueAtTime(0.06, now);
    volume.gain.setValueAtTime(0.06, now + 0.18);
    volume.gain.linearRampToValueAtTime(0, now + 0.2);
    tone.connect(volume).connect(context.destination);
    tone.start(now);
    tone.stop(now + 0.2);
    this.until = now + 0.2;
  }
}

// ---- Keys: the PC's, from one table ----

// What a key gives alone, with Shift, with Ctrl and with Alt: a character code, or minus the
// scan code of an extended key. Missing: the browser keeps the key (the programs ignore it, or
// only refuse it where the browser gives it a meaning). The table, Alt with a letter by the
// key's place on the keyboard and the break's number come from the programs' own C++: the
// site build defines PAGE_TABLES before this script.
const KEYS = PAGE_TABLES.keys;
const ALT_LETTERS = PAGE_TABLES.altLetters;
// Ctrl with these gives their control codes; the browser keeps the others (Ctrl+digits and
// Ctrl+- choose tabs and zoom, and the programs only refuse them).
const CTRL_PUNCTUATION = { '[': 27, '\\': 28, ']': 29 };
// Ctrl with these letters is the browser's: the address bar, and paste (a paste is typed in).
const BROWSER_CTRL_LETTERS = new Set(['l', 'v']);

// The key for the program, or null when the browser keeps it.
function pcKey(e) {
  if (e.metaKey || e.isComposing || e.key === 'Dead' || e.key === 'Process') return null;
  const altGraph = e.getModifierState?.('AltGraph');
  const ctrl = e.ctrlKey && !altGraph;
  const alt = e.altKey && !altGraph;
  if (e.key in KEYS) {
    if ((ctrl && alt) || (ctrl && e.shiftKey) || (alt && e.shiftKey)) return null;
    return KEYS[e.key][alt ? 3 : ctrl ? 2 : e.shiftKey ? 1 : 0] ?? null;
  }
  if (ctrl && !alt) {
    if (e.shiftKey) return null;  // the browser's own chords (its tools, a reload past caches)
    const key = e.key.length === 1 ? e.key.toLowerCase() : '';
    if (key >= 'a' && key <= 'z') {
      if (BROWSER_CTRL_LETTERS.has(key)) return null;
      // Ctrl+C over selected text copies it; else it breaks, as on the PC.
      if (key === 'c' && !document.getSelection()?.isCollapsed) return null;
      return key.charCodeAt(0) - 96;
    }
    return CTRL_PUNCTUATION[key] ?? null;
  }
  if (alt && !ctrl) return ALT_LETTERS[e.code] ?? null;
  // A character in the reader's layout: one code point.
  if (!ctrl && !alt && [...e.key].length === 1) return e.key.codePointAt(0);
  return null;
}

// Typed or pasted text as keys: line ends as Enter (a CR LF pair once), tabs as Tab, other
// controls left out.
function textKeys(text, into) {
  let afterReturn = false;
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code === 10 && afterReturn) {
      afterReturn = false;
      continue;
    }
    afterReturn = code === 13;
    if (code === 13 || code === 10) into.push(13);
    else if (code === 9) into.push(9);
    else if (code >= 32 && code !== 127) into.push(code);
  }
  return into;
}

// The page's half of the host: keys wait here until the program reads them, also while it
// sleeps. A long paste comes in chunks, a task each, so that the page keeps answering.
const PASTE_CHUNK = 4096;

class Connection {
  constructor(onExit) {
    this.onExit = onExit;
    this.keys = [];
    this.head = 0;
    this.pasted = [];
    this.pastedHead = 0;
    this.feeding = false;
    this.wakeUp = null;
    this.timer = 0;
    this.ended = false;
  }

  readKey() {
    if (this.head === this.keys.length) return 0;
    const key = this.keys[this.head++];
    if (this.head === this.keys.length) {
      this.keys.length = 0;
      this.head = 0;
    }
    ++qav.keysRead;
    return key;
  }

  wait(timeoutMs, wakeUp) {
    if (this.head < this.keys.length) {
      wakeUp();
      return;
    }
    this.wakeUp = wakeUp;
    if (timeoutMs >= 0) this.timer = setTimeout(() => this.wake(), timeoutMs);
  }

  exit(code) {
    this.ended = true;
    this.keys.length = 0;
    this.head = 0;
    this.pasted.length = 0;
    this.onExit(code);
  }

  type(key) {
    if (this.ended) return;
    // After a paste that is still coming in, not in the middle of it.
    if (this.pastedHead < this.pasted.length) {
      this.pasted.push(key);
      return;
    }
    this.keys.push(key);
    this.wake();
  }

  paste(keys) {
    if (this.ended || !keys.length) return;
    for (const key of keys) this.pasted.push(key);
    this.feed();
  }

  feed() {
    if (this.feeding || this.ended) return;
    const end = Math.min(this.pasted.length, this.pastedHead + PASTE_CHUNK);
    for (let i = this.pastedHead; i < end; ++i) this.keys.push(this.pasted[i]);
    this.pastedHead = end;
    if (this.pastedHead === this.pasted.length) {
      this.pasted.length = 0;
      this.pastedHead = 0;
    } else {
      this.feeding = true;
      setTimeout(() => {
        this.feeding = false;
        this.feed();
      });
    }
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

// ---- The pointer: a click or a tap on a menu entry types its number and Enter ----

// About the double-click time that desktops default to: a press this soon after the one before
// is the second of a double click, and must not act on the page that the first one opened.
const DOUBLE_CLICK_MS = 500;

// Where a click chooses something, as the program said last: its menu entries (a row, the
// first and last column, the number typed), or any key while it waits for one.
class Pointer {
  constructor(rows) {
    this.rows = rows;
    this.entries = [];
    this.anyKey = false;
    this.press = null;
    this.lastPress = -Infinity;
  }

  set(entries, anyKey) {
    this.entries = entries;
    this.anyKey = anyKey;
  }

  // The screen's cell under an event, rows and columns from 1; null off the screen.
  cellAt(e) {
    const box = this.rows.getBoundingClientRect();
    const column = Math.floor((e.clientX - box.left) / (box.width / COLUMNS)) + 1;
    const row = Math.floor((e.clientY - box.top) / (box.height / ROWS)) + 1;
    return row >= 1 && row <= ROWS && column >= 1 && column <= COLUMNS ? { row, column } : null;
  }

  // What a click there types, as the keys' codes; null where it chooses nothing.
  keysAt(e) {
    const cell = this.cellAt(e);
    if (!cell) return null;
    if (this.anyKey) return [13];
    const entry = this.entries.find((t) => t.row === cell.row && cell.column >= t.first &&
                                           cell.column <= t.last);
    return entry ? [...`${entry.number}\r`].map((c) => c.charCodeAt(0)) : null;
  }

  // A press of the primary button, or a touch: what a click that began here would type.
  pressed(e) {
    const repeated = e.timeStamp - this.lastPress < DOUBLE_CLICK_MS || e.detail > 1;
    this.lastPress = e.timeStamp;
    this.press = e.isPrimary && e.button === 0 && !repeated
      ? { keys: this.keysAt(e), touch: e.pointerType !== 'mouse', x: e.clientX, y: e.clientY }
      : null;
  }

  // The click that ends a press: what it types, or null. The press and the release must be on
  // the same target, without a drag between them (a drag selects text): the pointer stays
  // within half a cell of where it was pressed.
  clicked(e) {
    const press = this.press;
    this.press = null;
    if (!press?.keys || e.detail > 1) return null;
    const box = this.rows.getBoundingClientRect();
    if (Math.abs(e.clientX - press.x) > box.width / COLUMNS / 2 ||
        Math.abs(e.clientY - press.y) > box.height / ROWS / 2) return null;
    const keys = this.keysAt(e);
    if (keys?.join() !== press.keys.join()) return null;
    return { keys, touch: press.touch };
  }

  forget() {
    this.set([], false);
    this.press = null;
  }
}

// ---- The page ----

// What can wait until the first screen is painted.
const afterFirstPaint = [];
let firstFrame = true;
// 'qav-screen' tells that the first screen is in the page: the site build's copy of it (told
// by the script that shows it), or else the program's first frame.
function frameShown() {
  if (firstFrame) {
    firstFrame = false;
    performance.mark('qav-first-frame');
    if (!early.copy) window.dispatchEvent(new Event('qav-screen'));
    // After the animation frame in which the screen is painted.
    requestAnimationFrame(() => setTimeout(() => {
      for (const task of afterFirstPaint.splice(0)) task();
    }));
  }
  window.dispatchEvent(new Event('qav-frame'));
}

// A name as long as the address allows is shown cut short.
const shortened = (name) => ([...name].length > NAME_SHOWN
  ? `${[...name].slice(0, NAME_SHOWN - 1).join('')}…` : name);

function disableBar() {
  for (const b of [...keyButtons, $('sound')]) b.disabled = true;
}

// The screen, its size, its bell, its pointer and the text box that mirrors the entry line.
function makeScreen() {
  const room = $('screen');
  const screen = new Screen($('rows'), early.cursor, $('said'), $('reading'), early.copy);
  const fit = new Fit(room, $('frame'), $('rows'), screen);
  const speaker = new Speaker($('sound'));
  const pointer = new Pointer($('rows'));
  qav.rows = () => screen.rowsText();
  qav.pointerTargets = () => ({ entries: pointer.entries, anyKey: pointer.anyKey });

  // The text box holds the entry line, the caret where the cursor is, so that a screen
  // reader says the line and the moves in it; an input method writes there too. Brought up to
  // date once per painted frame: placing a caret costs a layout of its own.
  const view = { room, screen, fit, speaker, pointer, composing: false, greeting: true };
  // The text box's name is the words before the entry line (its row's text is the screen's,
  // its value what is typed). Until the box is first left, its name is the whole screen and
  // its description the hint for F6: the first screen is what the reader hears first, as it
  // is what a sighted reader sees first, and neither is said again when the focus comes back.
  // After that, new screens are said by the polite region.
  view.label = () => {
    const prompt = screen.prompt || 'Entry line';
    const name = view.greeting
      ? [...screen.reading.children].map((p) => p.textContent).concat(screen.prompt)
        .filter(Boolean).join(' ') || prompt
      : prompt;
    if (entry.getAttribute('aria-label') !== name) entry.setAttribute('aria-label', name);
  };
  let focused = false;
  entry.addEventListener('focus', () => { focused = true; });
  const greeted = () => {
    if (!view.greeting) return;
    view.greeting = false;
    entry.removeAttribute('aria-describedby');
    view.label();
  };
  entry.addEventListener('blur', greeted);
  let mirrorPending = false;
  view.mirrorEntry = () => {
    if (mirrorPending) return;
    mirrorPending = true;
    requestAnimationFrame(() => {
      mirrorPending = false;
      const { cursorRow: row, cursorColumn: column, cursorShape: shape } = screen;
      entry.style.transform = `translateY(${(row - 1) * 100}%)`;
      if (view.composing) return;
      const start = screen.promptEnd;
      const value = shape ? screen.text[row - 1].slice(start).trimEnd() : '';
      if (entry.value !== value) entry.value = value;
      const caret = Math.max(0, column - 1 - start);
      if (document.activeElement === entry) entry.setSelectionRange(caret, caret);
    });
  };
  // Each frame: the rows, the entry line's text box, the bell, the view of a short window.
  view.draw = (text, attributes, changed, row, column, shape, bells) => {
    if (firstFrame) fit.fitBeforeFirstFrame();
    if (screen.draw(text, attributes, changed, row, column, shape) && focused) greeted();
    view.label();
    view.mirrorEntry();
    if (bells) speaker.ring();
    fit.keepInView();
    frameShown();
  };
  return view;
}

// Starts the program, and starts it again; keys typed before it has started wait for it.
function makeLauncher(view) {
  const createProgram = globalThis.qavCreateProgram;
  const { screen, pointer } = view;
  let connection = null;
  const typedAhead = [];
  const ended = () => {
    pointer.forget();
    for (const b of keyButtons) b.disabled = true;
    again.hidden = false;
  };
  const launch = (compiled, restart) => {
    connection = new Connection((code) => {
      qav.exitCode = code;
      // Said once, as the description of Start again, which takes the focus: as a polite
      // message as well it would be said twice, or not at all where the focus's own speech
      // cuts the message off.
      status.setAttribute('aria-live', 'off');
      status.textContent = `${program} ended with exit code ${code}.`;
      ended();
      again.focus();
    });
    for (const key of typedAhead.splice(0)) connection.type(key);
    qav.exitCode = null;
    status.textContent = '';
    status.removeAttribute('aria-live');
    again.hidden = true;
    for (const b of keyButtons) b.disabled = false;
    // Started again: the screen as a new program finds it.
    if (restart) {
      screen.clear();
      pointer.forget();
      entry.focus();
    }
    return createProgram({
      program,
      screen: {
        draw: view.draw,
        readKey: () => connection.readKey(),
        wait: (timeoutMs, wakeUp) => connection.wait(timeoutMs, wakeUp),
        exit: (code) => connection.exit(code),
        pointerTargets: (entries, anyKey) => pointer.set(entries, anyKey),
      },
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
  const type = (key) => {
    view.speaker.keyed = true;
    if (connection) connection.type(key);
    else typedAhead.push(key);
  };
  const paste = (keys) => {
    view.speaker.keyed = true;
    connection?.paste(keys);
  };
  return { launch, type, paste };
}

// Keys typed on the screen, an input method's and a phone keyboard's text, and pastes. They
// reach the program where the reader meant them for it: the entry line or the screen has the
// focus. A screen reader's browse mode keeps the letters and digits for its own moves but lets
// Enter through, with the focus on the page itself once its caret has left the entry line: an
// Enter there only brings the focus back to the entry line, and is no empty answer. Other keys
// on the page itself are the screen's (a reader typing with nothing focused, or after
// selecting the screen's text), and so is all of it before the entry line is in the page.
function listenForKeys(view, { type, paste }) {
  const { room } = view;
  const rows = $('rows');
  const forScreen = (target) => target === document.body || target === entry ||
                                 room.contains(target);
  const selectedOnScreen = () => {
    const selection = document.getSelection();
    return !!selection?.rangeCount && rows.contains(selection.anchorNode);
  };
  const onKey = (e) => {
    if (e.key === 'F6' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      if (!e.shiftKey) {
        e.preventDefault();
        document.querySelector('#bar a, #bar button:not(:disabled)')?.focus();
      }
      return;
    }
    const key = pcKey(e);
    if (key === null) return;
    e.preventDefault();
    type(key);
  };
  entry.addEventListener('keydown', onKey);
  document.addEventListener('keydown', (e) => {
    if (e.target === entry || e.defaultPrevented) return;
    if (e.key === 'F6' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey &&
        $('bar').contains(e.target)) {
      e.preventDefault();
      entry.focus();
      return;
    }
    if (!forScreen(e.target)) return;
    const key = pcKey(e);
    if (key === null) return;
    entry.focus({ preventScroll: true });
    if (key === 13 && e.target === document.body && entry.isConnected && !selectedOnScreen()) {
      e.preventDefault();
      return;
    }
    onKey(e);
  });

  const restoreEntry = view.mirrorEntry;
  // Input methods and phone keyboards: what they write into the text box is typed.
  entry.addEventListener('compositionstart', () => { view.composing = true; });
  entry.addEventListener('compositionend', (e) => {
    view.composing = false;
    for (const key of textKeys(e.data ?? '', [])) type(key);
    restoreEntry();
  });
  entry.addEventListener('input', (e) => {
    if (view.composing || e.isComposing) return;
    if (e.inputType === 'deleteContentBackward') type(8);
    else if (e.inputType === 'deleteContentForward') type(-83);
    else if (e.inputType === 'insertLineBreak') type(13);
    else for (const key of textKeys(e.data ?? '', [])) type(key);
    restoreEntry();
  });
  // A paste of any length is typed in as keys.
  document.addEventListener('paste', (e) => {
    if (!forScreen(e.target)) return;
    e.preventDefault();
    paste(textKeys(e.clipboardData?.getData('text/plain') ?? '', []));
  });
}

// Clicks and taps on the screen. One on a menu entry, or anywhere while the program waits for
// any key, types what the program said it stands for. A tap that acts leaves the focus where it
// is, so that a phone's keyboard does not come up for it; any other click or tap brings the
// keys to the screen (and the keyboard up), unless it selected text to copy.
function listenForPointer(view, { type }) {
  const { room, pointer } = view;
  room.addEventListener('pointerdown', (e) => pointer.pressed(e));
  room.addEventListener('click', (e) => {
    const click = pointer.clicked(e);
    if (click) {
      for (const key of click.keys) type(key);
      if (click.touch) return;
    }
    if (document.getSelection()?.isCollapsed !== false) entry.focus({ preventScroll: true });
  });
  // The mouse shows where a click would choose something.
  room.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') room.classList.toggle('chooses', !!pointer.keysAt(e));
  });
}

// The bar's buttons for the keys that the browser keeps; the screen keeps the focus.
function listenOnBar({ type }) {
  for (const [button, key] of [[$('labels'), CTRL_T], [$('break'), CTRL_C]]) {
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      type(key);
      entry.focus({ preventScroll: true });
    });
  }
  $('sound').addEventListener('mousedown', (e) => e.preventDefault());
}

async function main() {
  if (!program) {
    status.textContent = `There is no program ${shortened(asked)} on this disk.`;
    disableBar();
    return;
  }
  document.title = `${program} - QAV's Papertrove`;
  // Opened as a file (the page's first script has said so): nothing can start.
  if (location.protocol === 'file:') return;
  // The program's code, asked for and compiled from the page's head on; its glue code is in
  // this script's module (the site build put it there).
  const compiledCode = globalThis.qavProgramCode;
  const view = makeScreen();
  // Keys are taken from now on; those typed before the program has started wait for it.
  const launcher = makeLauncher(view);
  listenForKeys(view, launcher);
  listenForPointer(view, launcher);
  listenOnBar(launcher);

  afterFirstPaint.push(() => {
    $('frame').append(entry);
    view.speaker.load();
    if (qav.exitCode === null && document.activeElement === document.body) {
      view.label();
      entry.focus({ preventScroll: true });
      view.mirrorEntry();
    }
  });
  const compiled = await compiledCode;
  // The copy of the first screen is painted, in its font, before the program's start takes
  // the thread.
  if (early.copy) {
    await document.fonts.load(`16px ${getComputedStyle($('rows')).fontFamily}`).catch(() => {});
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
  }
  again.addEventListener('click', () => launcher.launch(compiled, true));
  await launcher.launch(compiled, false);
}

main().catch((e) => {
  status.textContent = `The program could not be started: ${e.message}`;
  throw e;
});

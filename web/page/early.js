// Runs while the page is still being parsed, before the programs' code: it shows the program's
// first screen, which the site build copied into the page, at the size that fits the window and
// with this page's clock in the clock's fields, so that the screen is painted with the page.
// The program then draws the same screen over it. The page's script takes the size rule, the
// cursor and the program's name from here (window.qavEarly), and keeps the size from then on.
(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  // Below this the rows cannot be read: a shorter window scrolls the screen instead.
  const SMALLEST_ROW_PX = 8;
  // The font's measures, in parts of its size: the advance of every glyph, and the ascent and
  // descent, which the browser rounds to whole pixels each, so that a row is whole pixels high.
  const ADVANCE = 1233 / 2048;
  const ASCENT = 1901 / 2048;
  const DESCENT = 483 / 2048;
  const rowHeight = (size) => Math.round(size * ASCENT) + Math.round(size * DESCENT);

  // The largest size, in quarter pixels, at which the 80 x 25 cells fit a room of this width
  // and height; where rows that fit would be under 8 px, rows of 8 px as wide as the room
  // allows, and the screen scrolls.
  const fittedSize = (width, height) => {
    const widthAt = (size) => COLUMNS * ADVANCE * size;
    let size = Math.floor(Math.min(width / (COLUMNS * ADVANCE), height / (ROWS * 1.1)) * 4) / 4;
    while (size > 1 && (widthAt(size) > width || ROWS * rowHeight(size) > height)) size -= 0.25;
    while (widthAt(size + 0.25) <= width && ROWS * rowHeight(size + 0.25) <= height) size += 0.25;
    if (rowHeight(size) < SMALLEST_ROW_PX) {
      let readable = size;
      while (rowHeight(readable) < SMALLEST_ROW_PX) readable += 0.25;
      if (widthAt(readable) <= width) return { size: readable, scrolls: true };
    }
    return { size, scrolls: false };
  };

  // The clock as the programs show it on a footer: hh:mm:ss and mm-dd-yyyy.
  const two = (n) => String(n).padStart(2, '0');
  const clockText = {
    time: (t) => `${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())}`,
    date: (t) => `${two(t.getMonth() + 1)}-${two(t.getDate())}-` +
                 `${String(t.getFullYear()).padStart(4, '0')}`,
  };

  // The programs are the bar's links; DOS names have no case; no name at all is the first.
  const programs = [...document.querySelectorAll('#bar a[data-program]')]
    .map((link) => link.dataset.program);
  const asked = (new URLSearchParams(location.search).get('program') || programs[0])
    .toUpperCase();
  const program = programs.includes(asked) ? asked : null;
  // The cursor: one element, an underline (overwrite) or a block (insert) that the style sheet
  // blinks, in the colour of the character under it, as the display draws it.
  const cursorClass = ['', 'underline', 'block'];
  const cursor = document.createElement('div');
  cursor.id = 'cursor';
  cursor.setAttribute('aria-hidden', 'true');
  cursor.hidden = true;
  const showCursor = (rowElement, column, shape, colour) => {
    cursor.className = `${cursorClass[shape]} f${colour}`;
    cursor.style.left = `${(column - 1) * 100 / COLUMNS}%`;
    rowElement.append(cursor);
    cursor.hidden = false;
  };
  const early = { programs, asked, program, fittedSize, cursor, showCursor, copy: null };
  window.qavEarly = early;

  // Opened as a file, the page can load neither its programs nor its own script (a browser
  // takes no module from a file): it says so, and the bar's keys are off.
  if (location.protocol === 'file:') {
    document.getElementById('status').textContent = 'Opened as a file, the page cannot load ' +
      'its program: serve this folder over HTTP (tools/web in the source tree does).';
    for (const id of ['labels', 'break', 'sound']) document.getElementById(id).disabled = true;
    return;
  }
  // The copy: only where a program of this disk will start.
  const template = program && document.getElementById(`first-${program}`);
  if (!template) return;
  const [row, column, shape, colour] = (template.dataset.cursor ?? '').split(' ').map(Number);
  const rows = template.content.children;
  if (rows.length !== ROWS || !(row >= 1 && row <= ROWS && column >= 1 && column <= COLUMNS &&
                                shape >= 0 && shape <= 2 && colour >= 0 && colour <= 15)) return;
  const now = new Date();
  for (const field of template.content.querySelectorAll('[data-clock]')) {
    field.textContent = clockText[field.dataset.clock]?.(now) ?? field.textContent;
  }
  const screenRows = document.getElementById('rows');
  screenRows.append(template.content);
  if (shape) showCursor(screenRows.children[row - 1], column, shape, colour);
  early.copy = { cursor: { row, column, shape } };
  let fitted = false;
  // The size from the room's box as the first layout places it (the frame's contents are left
  // out of that layout until it has a size), told before the first paint: the rows are laid
  // out once, at their size, and nothing is laid out before its time.
  const room = document.getElementById('screen');
  const frame = document.getElementById('frame');
  const observer = new ResizeObserver(([{ contentRect: { width, height } }]) => {
    if (!width || !height || fitted) return;
    fitted = true;
    observer.disconnect();
    const { size, scrolls } = fittedSize(width, height);
    frame.style.fontSize = `${size}px`;
    room.classList.toggle('scrolls', scrolls);
  });
  observer.observe(room);
  dispatchEvent(new Event('qav-screen'));
})();

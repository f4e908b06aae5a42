// The site's pictures, drawn from the glyphs of the page's own font: the program's first screen
// as a link card, and the icons. Glyph outlines come from web/glyph_outlines.py; the drawing
// and the PNG files are made here, so that the same build gives the same bytes on any machine.
import { deflateSync } from 'node:zlib';

import { COLUMNS, ROWS } from './first-screen.mjs';

// The display's 16 colours; a cell's background is one of the first 8. The site build gives
// them from the programs' own palette (usePalette) before anything is drawn.
export const CGA = [];

export function usePalette(hexColours) {
  CGA.splice(0, CGA.length, ...hexColours.map(rgbOf));
}

export function rgbOf(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

// An RGB picture; fill() paints a rectangle, glyph() lays a glyph's outline over it.
export class Picture {
  constructor(width, height, background) {
    this.width = width;
    this.height = height;
    this.rgb = new Uint8Array(width * height * 3);
    this.fill(0, 0, width, height, background);
  }

  fill(x, y, width, height, [r, g, b]) {
    for (let row = y; row < y + height; ++row) {
      for (let i = (row * this.width + x) * 3, end = i + width * 3; i < end; i += 3) {
        this.rgb[i] = r;
        this.rgb[i + 1] = g;
        this.rgb[i + 2] = b;
      }
    }
  }

  // The contours (font units, y up) at x + u * scaleX, baseline - v * scaleY, in colour, each
  // pixel covered by the share of its 4 x 4 samples inside the outline (non-zero rule), within
  // the box (x, y, width, height).
  glyph(contours, { x, baseline, scaleX, scaleY, box, colour }) {
    const SAMPLES = 4;
    const edges = [];
    for (const contour of contours) {
      for (let i = 0; i < contour.length; ++i) {
        const [u0, v0] = contour[i];
        const [u1, v1] = contour[(i + 1) % contour.length];
        const y0 = baseline - v0 * scaleY;
        const y1 = baseline - v1 * scaleY;
        if (y0 === y1) continue;
        edges.push({ x0: x + u0 * scaleX, y0, slope: ((u1 - u0) * scaleX) / (y1 - y0),
                     top: Math.min(y0, y1), bottom: Math.max(y0, y1), winding: y1 > y0 ? 1 : -1 });
      }
    }
    const cover = new Float32Array(box.width * box.height);
    const crossings = [];
    for (let s = 0; s < box.height * SAMPLES; ++s) {
      const sampleY = box.y + (s + 0.5) / SAMPLES;
      crossings.length = 0;
      for (const e of edges) {
        if (sampleY >= e.top && sampleY < e.bottom) {
          crossings.push([e.x0 + (sampleY - e.y0) * e.slope, e.winding]);
        }
      }
      if (!crossings.length) continue;
      crossings.sort((a, b) => a[0] - b[0]);
      const line = Math.floor(s / SAMPLES) * box.width;
      let winding = 0;
      let k = 0;
      for (let t = 0; t < box.width * SAMPLES; ++t) {
        const sampleX = box.x + (t + 0.5) / SAMPLES;
        while (k < crossings.length && crossings[k][0] < sampleX) winding += crossings[k++][1];
        if (winding !== 0) cover[line + Math.floor(t / SAMPLES)] += 1 / (SAMPLES * SAMPLES);
      }
    }
    for (let row = 0; row < box.height; ++row) {
      for (let column = 0; column < box.width; ++column) {
        const a = cover[row * box.width + column];
        if (!a) continue;
        const i = ((box.y + row) * this.width + box.x + column) * 3;
        for (let c = 0; c < 3; ++c) {
          this.rgb[i + c] = Math.round(this.rgb[i + c] * (1 - a) + colour[c] * a);
        }
      }
    }
  }

  png() {
    return encodePng(this.width, this.height, this.rgb);
  }
}

// Cells as the page shows them, each `cellWidth` x `cellHeight` pixels (the font's advance and
// line height scaled to them), centred in a picture of the given size: `text` holds code
// points, `attributes` the display's attribute bytes, row by row.
export function cellsPicture(font, { columns, rows, text, attributes },
                             { width, height, cellWidth, cellHeight, margin }) {
  const picture = new Picture(width, height, margin);
  const left = Math.floor((width - columns * cellWidth) / 2);
  const top = Math.floor((height - rows * cellHeight) / 2);
  const scaleY = cellHeight / (font.ascent + font.descent);
  for (let row = 0; row < rows; ++row) {
    for (let column = 0; column < columns; ++column) {
      const cell = row * columns + column;
      const x = left + column * cellWidth;
      const y = top + row * cellHeight;
      picture.fill(x, y, cellWidth, cellHeight, CGA[(attributes[cell] >> 4) & 7]);
      const glyph = font.glyphs[text[cell]];
      if (!glyph?.contours.length) continue;
      picture.glyph(glyph.contours, {
        x, baseline: y + font.ascent * scaleY, scaleX: cellWidth / glyph.advance, scaleY,
        box: { x, y, width: cellWidth, height: cellHeight }, colour: CGA[attributes[cell] & 15],
      });
    }
  }
  return picture;
}

// The program's first screen on the page's background.
export function screenPicture(font, screen, size) {
  return cellsPicture(font, { columns: COLUMNS, rows: ROWS, ...screen }, size);
}

// A few rows of cells as a square icon of `size` pixels on the background of the first cell,
// the rows `share` of the side high. Each row is a list of [text, attribute] runs, all rows of
// the same length.
export function iconPicture(font, lines, { size, share }) {
  const cells = lines.map((runs) => runs.flatMap(([text, attribute]) =>
    [...text].map((c) => [c.codePointAt(0), attribute])));
  const rows = cells.length;
  const columns = cells[0].length;
  const cellHeight = Math.floor((share * size) / rows);
  const cellWidth = Math.round((cellHeight * font.glyphs[0x20].advance) /
                               (font.ascent + font.descent));
  const text = cells.flat().map(([code]) => code);
  const attributes = cells.flat().map(([, attribute]) => attribute);
  return cellsPicture(font, { columns, rows, text, attributes }, {
    width: size, height: size, cellWidth, cellHeight, margin: CGA[(attributes[0] >> 4) & 7] });
}

// ---- PNG: 8-bit RGB, or a palette where the picture has 256 colours or fewer ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(body).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}

export function encodePng(width, height, rgb) {
  const colours = new Map();
  for (let i = 0; i < rgb.length && colours.size <= 256; i += 3) {
    const key = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    if (!colours.has(key)) colours.set(key, colours.size);
  }
  const paletted = colours.size <= 256;
  const bytesPerPixel = paletted ? 1 : 3;
  const pixels = paletted ? new Uint8Array(width * height) : rgb;
  if (paletted) {
    for (let p = 0; p < width * height; ++p) {
      pixels[p] = colours.get((rgb[p * 3] << 16) | (rgb[p * 3 + 1] << 8) | rgb[p * 3 + 2]);
    }
  }
  // Each line with the filter that leaves the smallest sum of bytes, as most encoders choose.
  const stride = width * bytesPerPixel;
  const raw = Buffer.alloc(height * (stride + 1));
  const candidate = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const line = pixels.subarray(y * stride, (y + 1) * stride);
    const above = y ? pixels.subarray((y - 1) * stride, y * stride) : new Uint8Array(stride);
    let best = null;
    for (let filter = 0; filter < 5; ++filter) {
      let sum = 0;
      for (let i = 0; i < stride; ++i) {
        const a = i >= bytesPerPixel ? line[i - bytesPerPixel] : 0;
        const b = above[i];
        const c = i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
        const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
        candidate[i] = (line[i] - predicted) & 0xff;
        sum += candidate[i] < 128 ? candidate[i] : 256 - candidate[i];
      }
      if (!best || sum < best.sum) best = { sum, filter, bytes: Buffer.from(candidate) };
    }
    raw[y * (stride + 1)] = best.filter;
    best.bytes.copy(raw, y * (stride + 1) + 1);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = paletted ? 3 : 2;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                 chunk('IHDR', header)];
  if (paletted) {
    const palette = Buffer.alloc(colours.size * 3);
    for (const [key, index] of colours) {
      palette[index * 3] = key >> 16;
      palette[index * 3 + 1] = (key >> 8) & 0xff;
      palette[index * 3 + 2] = key & 0xff;
    }
    parts.push(chunk('PLTE', palette));
  }
  parts.push(chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG decoder for the tests: 8-bit palette, grey, RGB and RGBA pictures without interlacing,
// as the site's pictures and Chromium's screenshots are. Returns { width, height, rgb }.
import { inflateSync } from 'node:zlib';

export function decodePng(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                 colourType: body[9], interlace: body[12] };
    }
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const { width, height, depth, colourType, interlace } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[colourType];
  if (depth !== 8 || interlace || !channels) throw new Error('a kind of PNG this does not read');
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y ? pixels[(y - 1) * stride + i] : 0;
      const c = y && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c)
        ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predicted === undefined) throw new Error(`PNG filter ${filter}`);
      pixels[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let p = 0; p < width * height; ++p) {
    if (colourType === 3) {
      rgb.set(palette.subarray(pixels[p] * 3, pixels[p] * 3 + 3), p * 3);
    } else if (colourType === 0) {
      rgb.fill(pixels[p], p * 3, p * 3 + 3);
    } else {
      rgb.set(pixels.subarray(p * channels, p * channels + 3), p * 3);
    }
  }
  return { width, height, rgb };
}

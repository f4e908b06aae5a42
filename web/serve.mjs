// A static file server for the site, on the loopback address only: each file with its type,
// compressed with brotli or gzip when the asker takes it, answered with 304 when the asker has
// it already.
//   node web/serve.mjs DIR        (port from PORT, else 8000)
import { open } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, relative, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';
import { brotliCompress, constants as zlib, gzip } from 'node:zlib';

export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// Fonts and pictures are compressed already.
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm',
                              '.svg', '.ico', '.txt']);
// Below this, compression saves less than its headers cost; above it, the file is sent as it is
// rather than held in memory.
const COMPRESS_MIN = 256;
const COMPRESS_MAX = 16 << 20;
const COMPRESSED_CACHE_MAX = 64 << 20;

// The site build names the files the page loads after their contents (name.0123456789.ext): such
// a name never stands for other bytes, so the browser may keep it without asking again.
const CONTENT_NAMED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

// Resolves with the listening server; port 0 takes a free one (server.address().port).
export function serve(root, port = 8000) {
  const base = resolve(root);
  const compressed = new CompressedCache();
  const server = createServer((request, response) => {
    answerFile(base, compressed, request, response).catch((e) => {
      if (!response.headersSent) return answer(response, 500);
      response.destroy(e);
    });
  });
  // A malformed request or a dropped connection concerns that connection only.
  server.on('clientError', (e, socket) => {
    if (socket.writable && e.code !== 'ECONNRESET') {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    } else {
      socket.destroy();
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

async function answerFile(base, compressed, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    return answer(response, 405, { Allow: 'GET, HEAD' });
  }
  let url;
  let path;
  try {
    url = requestedUrl(request.url);
    path = decodeURIComponent(url.pathname);
  } catch {
    return answer(response, 400);
  }
  if (path.includes('\0')) return answer(response, 400);
  let file = normalize(join(base, path));
  if (file !== base && !file.startsWith(base + sep)) return answer(response, 404);

  // The file is opened once and everything comes from that one descriptor, so that its size,
  // its time and its bytes belong together even while a new build replaces it.
  let handle = await openFile(file);
  if (!handle) return answer(response, 404);
  let handOver = false;
  try {
    let info = await handle.stat();
    if (info.isDirectory()) {
      await handle.close();
      handle = null;
      // Relative addresses in the folder's page need the folder's address to end with a slash.
      // The folder's own address, made from where it lies: the path as sent may hold empty or
      // dot segments ("/.//licenses"), and a Location that begins with "//" names a host.
      if (!path.endsWith('/')) {
        const folder = relative(base, file).split(sep).map(encodeURIComponent).join('/');
        return answer(response, 301, { Location: `/${folder}/${url.search}` });
      }
      handle = await openFile(file = join(file, 'index.html'));
      if (!handle) return answer(response, 404);
      info = await handle.stat();
    }
    if (!info.isFile()) return answer(response, 404);

    const ext = extname(file).toLowerCase();
    const compressible = COMPRESSIBLE.has(ext) && info.size >= COMPRESS_MIN &&
                         info.size <= COMPRESS_MAX;
    const encoding = compressible ? chooseEncoding(request.headers['accept-encoding']) : null;
    // Each encoding is a representation of its own, with a tag of its own.
    const version = `${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}`;
    const headers = {
      // Asked again each time, so that a new build shows at once, but a content-named file
      // never changes.
      'Cache-Control': CONTENT_NAMED.test(file) ? 'public, max-age=31536000, immutable'
                                                : 'no-cache',
      ETag: `"${version}${encoding ? `-${encoding}` : ''}"`,
      'Last-Modified': info.mtime.toUTCString(),
    };
    if (compressible) headers.Vary = 'Accept-Encoding';
    if (matches(request.headers['if-none-match'], headers.ETag)) {
      response.writeHead(304, headers);
      return response.end();
    }
    headers['Content-Type'] = TYPES[ext] ?? 'application/octet-stream';
    if (encoding) {
      const body = await compressed.get(`${file}\0${version}\0${encoding}`, encoding, handle);
      if (response.destroyed) return undefined;
      response.writeHead(200, { ...headers, 'Content-Encoding': encoding,
                                'Content-Length': body.length });
      return response.end(request.method === 'HEAD' ? undefined : body);
    }
    response.writeHead(200, { ...headers, 'Content-Length': info.size });
    if (request.method === 'HEAD' || info.size === 0) return response.end();
    // The stream owns the descriptor from here: a download that is given up or fails destroys
    // the stream, which closes it.
    handOver = true;
    pipeline(handle.createReadStream({ start: 0, end: info.size - 1 }), response,
             () => {});
    return undefined;
  } finally {
    if (!handOver) await handle?.close();
  }
}

// The address asked for. A request's target is a path (RFC 9112's origin form), which may begin
// with "//": read against a base, that would be another host's address.
function requestedUrl(target) {
  return target.startsWith('/') ? new URL(`http://localhost${target}`)
                                : new URL(target, 'http://localhost');
}

async function openFile(file) {
  try {
    return await open(file, 'r');
  } catch (e) {
    if (['ENOENT', 'ENOTDIR', 'EACCES', 'EISDIR', 'ENAMETOOLONG', 'ELOOP'].includes(e.code)) {
      return null;
    }
    throw e;
  }
}

// The encoding the asker weighs highest of brotli and gzip (brotli where they tie: it is
// smaller), or null for the bytes as they are.
export function chooseEncoding(header = '') {
  const weights = new Map();
  for (const part of header.split(',')) {
    const [name, ...parameters] = part.split(';').map((s) => s.trim().toLowerCase());
    if (!name) continue;
    let weight = 1;
    // A weight that cannot be read is taken as a refusal.
    for (const parameter of parameters) {
      if (parameter.startsWith('q=')) {
        weight = /^q=[0-9.]+$/.test(parameter) ? Number(parameter.slice(2)) : 0;
      }
    }
    weights.set(name, Number.isFinite(weight) ? weight : 0);
  }
  const weightOf = (name) => weights.get(name) ?? weights.get('*') ?? 0;
  let best = null;
  for (const name of ['br', 'gzip']) {
    if (weightOf(name) > 0 && (!best || weightOf(name) > weightOf(best))) best = name;
  }
  return best;
}

// If-None-Match: a list of tags or `*`, compared weakly, as a GET is.
function matches(header, tag) {
  if (!header) return false;
  const strip = (t) => t.trim().replace(/^W\//, '');
  return header.split(',').some((t) => t.trim() === '*' || strip(t) === strip(tag));
}

// Compressed files, kept while they are unchanged, as one compression per file shared by all
// who ask for it at once. The oldest go first past the size limit.
class CompressedCache {
  constructor() {
    this.entries = new Map();
    this.size = 0;
  }

  async get(key, encoding, handle) {
    let entry = this.entries.get(key);
    if (!entry) {
      const bytes = await handle.readFile();
      // Asked again meanwhile: that compression serves both.
      entry = this.entries.get(key);
      if (!entry) {
        entry = { body: compress(bytes, encoding), size: 0 };
        this.entries.set(key, entry);
        entry.body.then((body) => this.keep(key, entry, body.length),
                        () => this.entries.delete(key));
      }
    }
    return entry.body;
  }

  keep(key, entry, size) {
    if (this.entries.get(key) !== entry) return;
    entry.size = size;
    this.size += size;
    for (const [oldKey, old] of this.entries) {
      if (this.size <= COMPRESSED_CACHE_MAX || old === entry) break;
      this.entries.delete(oldKey);
      this.size -= old.size;
    }
  }
}

function compress(bytes, encoding) {
  return new Promise((done, fail) => {
    const finish = (e, body) => (e ? fail(e) : done(body));
    if (encoding === 'br') {
      brotliCompress(bytes, { params: { [zlib.BROTLI_PARAM_QUALITY]: zlib.BROTLI_MAX_QUALITY,
                                        [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length } }, finish);
    } else {
      gzip(bytes, { level: zlib.Z_BEST_COMPRESSION }, finish);
    }
  });
}

function answer(response, code, headers = {}) {
  response.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(`${code}\n`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? '.';
  const server = await serve(root, Number(process.env.PORT ?? 8000));
  console.log(`Serving ${root} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}

// The site server: every file of the built site with its type, compressed as the asker takes
// it, 304 for what the asker has, and downloads given up that leave no descriptor behind.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { chooseEncoding, serve } from '../../web/serve.mjs';
import { site } from './support.mjs';

const serveScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));

// What a browser needs to be told of each kind of file the site holds; a new kind of file in
// the site must be added here.
const EXPECTED_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(dir, join(entry.parentPath ?? entry.path, entry.name)));
}

// One request on a connection of its own; the body as it came over the wire.
function get(base, path, headers = {}, method = 'GET') {
  return new Promise((done, fail) => {
    const r = request(new URL(path, base), { method, headers, agent: false, timeout: 10_000 },
                      (response) => {
                        const chunks = [];
                        response.on('data', (chunk) => chunks.push(chunk));
                        response.on('end', () => done({ status: response.statusCode,
                                                        headers: response.headers,
                                                        body: Buffer.concat(chunks) }));
                      });
    r.on('timeout', () => r.destroy(new Error(`no answer to ${path} in 10 s`)));
    r.on('error', fail);
    r.end();
  });
}

// A GET with the path sent exactly as given.
function rawGet(base, path) {
  const { hostname, port } = new URL(base);
  return new Promise((done, fail) => {
    const r = request({ hostname, port, path, agent: false, timeout: 10_000 }, (response) => {
      response.resume();
      response.on('end', () => done({ status: response.statusCode, headers: response.headers }));
    });
    r.on('timeout', () => r.destroy(new Error(`no answer to ${path} in 10 s`)));
    r.on('error', fail);
    r.end();
  });
}

describe('the site server', () => {
  let server;
  let base;
  before(async () => {
    server = await serve(site, 0);
    base = `http://127.0.0.1:${server.address().port}/`;
  });
  after(() => new Promise((done) => server.close(done)));

  test('sends every file of the site with its type', async () => {
    const files = filesUnder(site);
    assert.ok(files.includes('index.html') && files.some((f) => f.endsWith('.wasm')),
              files.join(' '));
    for (const file of files) {
      const ext = extname(file);
      assert.ok(ext in EXPECTED_TYPES, `${file}: a kind of file this test does not know`);
      const { status, headers, body } = await get(base, file);
      assert.equal(status, 200, file);
      assert.equal(headers['content-type'], EXPECTED_TYPES[ext], file);
      assert.deepEqual(body, readFileSync(join(site, file)), file);
    }
  });

  test('compresses by Accept-Encoding and answers 304 per encoding', async () => {
    const wasm = filesUnder(site).find((f) => f.endsWith('.wasm'));
    for (const file of ['index.html', wasm]) {
      const original = readFileSync(join(site, file));
      const tags = new Set();
      for (const [accept, encoding, decode] of [
        ['gzip, deflate, br', 'br', brotliDecompressSync],
        ['gzip', 'gzip', gunzipSync],
        ['br;q=0, gzip;q=0.5', 'gzip', gunzipSync],
        ['', undefined, (b) => b],
        ['identity', undefined, (b) => b],
      ]) {
        const what = `${file} for "${accept}"`;
        const { status, headers, body } = await get(base, file, { 'Accept-Encoding': accept });
        assert.equal(status, 200, what);
        assert.equal(headers['content-encoding'], encoding, what);
        assert.equal(headers.vary, 'Accept-Encoding', what);
        assert.equal(Number(headers['content-length']), body.length, what);
        assert.deepEqual(decode(body), original, what);
        if (encoding) assert.ok(body.length < original.length * 0.8, `${what}: ${body.length}`);
        tags.add(headers.etag);
        const again = await get(base, file, { 'Accept-Encoding': accept,
                                              'If-None-Match': `"other", ${headers.etag}` });
        assert.equal(again.status, 304, what);
        assert.equal(again.headers.etag, headers.etag, what);
        assert.equal(again.body.length, 0, what);
        const head = await get(base, file, { 'Accept-Encoding': accept }, 'HEAD');
        assert.equal(head.headers['content-length'], headers['content-length'], `HEAD ${what}`);
      }
      // One tag per representation: br, gzip and the file as it is.
      assert.equal(tags.size, 3, [...tags].join(' '));
    }
    // A font is compressed already.
    const font = filesUnder(site).find((f) => f.endsWith('.woff2'));
    const { headers } = await get(base, font, { 'Accept-Encoding': 'br, gzip' });
    assert.equal(headers['content-encoding'], undefined);
  });

  test('answers what is not a file of the site', async () => {
    for (const [path, method, status] of [['no-such-file', 'GET', 404],
                                          ['%2e%2e/%2e%2e/etc/passwd', 'GET', 404],
                                          ['bad%zzescape', 'GET', 400],
                                          ['index.html', 'POST', 405],
                                          ['licenses', 'GET', 301],
                                          ['licenses/', 'GET', 404]]) {
      assert.equal((await get(base, path, {}, method)).status, status, `${method} ${path}`);
    }
  });

  // A folder asked for without its slash: sent to its own address, also when the path came as
  // it was typed, with empty and dot segments that a browser would have taken out.
  test('sends a folder\'s address to the same host, however the path was written', async () => {
    for (const [path, location] of [['/licenses', '/licenses/'], ['/.//licenses', '/licenses/'],
                                    ['//licenses', '/licenses/'], ['/./licenses', '/licenses/'],
                                    ['/x/../licenses?a=1', '/licenses/?a=1'],
                                    ['/%6cicenses', '/licenses/']]) {
      const { status, headers } = await rawGet(base, path);
      assert.equal(status, 301, path);
      assert.equal(headers.location, location, path);
    }
    // `//licenses` is a path on this host, not the host "licenses".
    assert.equal((await rawGet(base, '//licenses/')).status, 404);
  });

  test('weighs the encodings as the asker does', () => {
    for (const [header, chosen] of [['', null], ['br', 'br'], ['gzip, br', 'br'],
                                    ['br;q=0.5, gzip', 'gzip'], ['BR;Q=1, gzip;q=1', 'br'],
                                    ['*', 'br'], ['*;q=0', null], ['br;q=0, *', 'gzip'],
                                    ['deflate, identity', null], ['br;q=x, gzip', 'gzip']]) {
      assert.equal(chooseEncoding(header), chosen, header);
    }
  });
});

// The count of open descriptors of a process, from /proc.
const descriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;

describe('the site server given up on', () => {
  let dir;
  let child;
  let port;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'qav-serve-'));
    // Larger than a socket takes at once, so that the download is under way when given up.
    writeFileSync(join(dir, 'big.bin'), randomBytes(8 << 20));
    writeFileSync(join(dir, 'index.html'), '<!doctype html><title>x</title>');
    child = spawn(process.execPath, [serveScript, dir], {
      env: { ...process.env, PORT: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
    port = await new Promise((done, fail) => {
      const timer = setTimeout(() => fail(new Error('the server did not say its port in 10 s')),
                               10_000);
      let said = '';
      child.stdout.on('data', (chunk) => {
        said += chunk;
        const m = /127\.0\.0\.1:(\d+)/.exec(said);
        if (m) {
          clearTimeout(timer);
          done(Number(m[1]));
        }
      });
      child.once('exit', (code) => fail(new Error(`the server ended with ${code}`)));
    });
  });
  after(() => {
    child?.kill();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  // Asks for the big file and hangs up at the first bytes of its body.
  const abortedDownload = () => new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    const timer = setTimeout(() => {
      socket.destroy();
      fail(new Error('no bytes of the download in 10 s'));
    }, 10_000);
    socket.on('connect', () => socket.write('GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n'));
    let got = 0;
    socket.on('data', (chunk) => {
      got += chunk.length;
      if (got > 64 << 10) {
        clearTimeout(timer);
        socket.resetAndDestroy();
        done();
      }
    });
    socket.on('error', (e) => {
      clearTimeout(timer);
      fail(e);
    });
  });

  test('keeps no descriptor of 1,000 aborted downloads', async () => {
    const before = descriptors(child.pid);
    for (let started = 0; started < 1000; started += 50) {
      await Promise.all(Array.from({ length: 50 }, abortedDownload));
    }
    // The server notices each hang-up a moment after it.
    const deadline = Date.now() + 10_000;
    let now = descriptors(child.pid);
    while (now > before && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      now = descriptors(child.pid);
    }
    assert.ok(now <= before, `${before} descriptors before, ${now} 10 s after the downloads`);
    const { status, body } = await get(`http://127.0.0.1:${port}/`, 'big.bin');
    assert.equal(status, 200);
    assert.equal(body.length, 8 << 20);
  });
});

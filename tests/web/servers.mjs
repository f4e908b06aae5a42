// Web servers for the tests, each started on 127.0.0.1 and stopped by the test: Debian's nginx
// and Python's http.server as they come, and our own.
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';

import { serve } from '../../web/serve.mjs';

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

// Until something accepts connections on the port, at most 10 s; fails early if the server
// process ends.
async function listening(port, child, name) {
  const deadline = Date.now() + 10_000;
  let ended = null;
  child?.once('exit', (code, signal) => { ended = `${name} ended (${code ?? signal})`; });
  for (;;) {
    if (ended) throw new Error(ended);
    const open = await new Promise((done) => {
      const socket = connect(port, '127.0.0.1');
      socket.once('connect', () => socket.end(() => done(true)));
      socket.once('error', () => done(false));
    });
    if (open) return;
    if (Date.now() > deadline) throw new Error(`${name} not listening on ${port} after 10 s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function stopped(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(timer);
      done();
    });
    child.kill('SIGTERM');
  });
}

// Each serves `dir` and resolves with { url, stop() }; nginx keeps its files in `scratch`.
export const SERVERS = {
  // Debian's configuration as it comes (its mime.types, gzip on for pages), in a folder of
  // the test's own, in one process under this user; `compressAll` also compresses scripts,
  // styles, the manifest and the wasm, as a host set up for speed does.
  async nginx(dir, scratch, { compressAll = false } = {}) {
    const port = await freePort();
    const conf = join(scratch, 'nginx.conf');
    writeFileSync(conf, `daemon off;
master_process off;
pid ${join(scratch, 'nginx.pid')};
error_log stderr;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  sendfile on;
  gzip on;
  ${compressAll ? 'gzip_types text/css text/javascript application/javascript application/json ' +
                  'application/wasm image/svg+xml;' : ''}
  access_log off;
  log_not_found off;
  client_body_temp_path ${scratch}/body;
  proxy_temp_path ${scratch}/proxy;
  fastcgi_temp_path ${scratch}/fastcgi;
  uwsgi_temp_path ${scratch}/uwsgi;
  scgi_temp_path ${scratch}/scgi;
  server {
    listen 127.0.0.1:${port};
    root ${dir};
    index index.html;
  }
}
`);
    // Debian puts it in /usr/sbin, which a user's PATH may lack.
    const nginx = process.env.NGINX ??
                  (existsSync('/usr/sbin/nginx') ? '/usr/sbin/nginx' : 'nginx');
    const child = spawn(nginx, ['-e', 'stderr', '-p', scratch, '-c', conf],
                        { stdio: ['ignore', 'ignore', 'inherit'] });
    await listening(port, child, 'nginx');
    return { url: `http://127.0.0.1:${port}/`, stop: () => stopped(child) };
  },

  async python(dir) {
    const port = await freePort();
    const child = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1',
                                    '--directory', dir, String(port)],
                        { stdio: ['ignore', 'ignore', 'ignore'] });
    await listening(port, child, 'python3 -m http.server');
    return { url: `http://127.0.0.1:${port}/`, stop: () => stopped(child) };
  },

  async ours(dir) {
    const server = await serve(dir, 0);
    return {
      url: `http://127.0.0.1:${server.address().port}/`,
      stop: () => {
        server.closeAllConnections();
        return new Promise((done) => server.close(done));
      },
    };
  },
};

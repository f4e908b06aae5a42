// Lighthouse's scores and metrics of the built site (its defaults: a phone on slow 4G,
// simulated), behind the servers a reader may meet it on: nginx compressing everything, nginx
// as Debian sets it up (pages only), Python's http.server (nothing) and our own (brotli).
// Figures are printed, never asserted; tests/web/webapp.test.mjs holds the site to its scores.
//   node bench/web_lighthouse.mjs      (after tools/web build; LIGHTHOUSE_RUNS=3, the median)
// web_bench.mjs's report takes the same lines from lighthouseReport().
import { cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { reportLines, runLighthouse } from '../tests/web/lighthouse.mjs';
import { SERVERS } from '../tests/web/servers.mjs';
import { site } from '../tests/web/support.mjs';

const SETUPS = [
  ['nginx, gzip for every type', 'nginx', { compressAll: true }],
  ['nginx as Debian sets it up, gzip for pages only', 'nginx', {}],
  ["Python's http.server, no compression", 'python', {}],
  ['web/serve.mjs, brotli', 'ours', {}],
];

export async function lighthouseReport({ runs = Number(process.env.LIGHTHOUSE_RUNS ?? 3) } = {}) {
  const work = mkdtempSync(join(tmpdir(), 'qav-lighthouse-bench-'));
  const lines = [`Lighthouse, the median run of ${runs} by performance`];
  try {
    for (const [label, name, options] of SETUPS) {
      const scratch = join(work, `${lines.length}`);
      mkdirSync(scratch);
      cpSync(site, join(scratch, 'www'), { recursive: true });
      const server = await SERVERS[name](join(scratch, 'www'), scratch, options);
      const reports = [];
      try {
        for (let i = 0; i < runs; ++i) reports.push(await runLighthouse(server.url));
      } finally {
        await server.stop();
      }
      reports.sort((a, b) => a.categories.performance.score - b.categories.performance.score);
      const [title, ...rest] = reportLines(reports[Math.floor(runs / 2)]);
      lines.push(`${label}: ${title}`, ...rest,
                 `  performance of the runs: ${reports.map((r) =>
                   Math.round(r.categories.performance.score * 100)).join(', ')}`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  return lines;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  console.log((await lighthouseReport()).join('\n'));
}

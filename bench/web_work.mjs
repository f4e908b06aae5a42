// The page's main-thread work before its first frame, from Chromium traces: the time of the
// renderer's main-thread tasks from the page's request to the page's `qav-first-frame` mark.
// The first screen's time (bench/web_bench.mjs) moves with the machine's load and with the
// frame clock; this figure moves far less, and paired with another build it shows a change of
// a millisecond. Traced, so every figure is inflated alike. Printed, never asserted.
//   node bench/web_work.mjs [DIR ...]   (after tools/web build; RUNS=20 rounds, each site in
//                                         turn; the built site first, then each DIR)
import { loadavg } from 'node:os';

import { launchBrowser, site } from '../tests/web/support.mjs';
import { serve } from '../web/serve.mjs';

const RUNS = Number(process.env.RUNS ?? 20);
const sites = [site, ...process.argv.slice(2)];
const servers = await Promise.all(sites.map((dir) => serve(dir, 0)));
const browser = await launchBrowser();
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function traced(server) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 720 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
  await cdp.send('Tracing.start', {
    categories: 'disabled-by-default-devtools.timeline,devtools.timeline,blink.user_timing',
    transferMode: 'ReportEvents' });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?program=QAVLUBES`);
  await page.waitForFunction(() => window.qav?.rows().some((row) => row.trim() !== ''),
                             null, { timeout: 10_000 });
  await cdp.send('Tracing.end');
  await complete;
  await context.close();
  const mark = events.find((e) => e.name === 'qav-first-frame');
  if (!mark) throw new Error('web_work: no qav-first-frame mark in the trace');
  const main = events.find((e) => e.name === 'thread_name' && e.pid === mark.pid &&
                                  e.args.name === 'CrRendererMain');
  const start = Math.min(...events.filter((e) => e.pid === mark.pid &&
                                                 e.name === 'ResourceSendRequest').map((e) => e.ts));
  let work = 0;
  for (const e of events) {
    if (e.pid !== mark.pid || e.tid !== main.tid || e.name !== 'RunTask' || e.ph !== 'X') continue;
    if (e.ts >= start && e.ts < mark.ts) work += Math.min(e.dur, mark.ts - e.ts);
  }
  return { work: work / 1000, frame: (mark.ts - start) / 1000 };
}

const results = sites.map(() => []);
const load = [];
for (let round = 0; round < RUNS; ++round) {
  for (let k = 0; k < sites.length; ++k) {
    const i = (k + round) % sites.length;
    results[i].push(await traced(servers[i]));
  }
  load.push(loadavg()[0]);
}
console.log(`main-thread work to the first frame, traced, medians of ${RUNS} ` +
            `(load ${median(load).toFixed(2)}):`);
sites.forEach((dir, i) => {
  const line = `  ${dir}: ${median(results[i].map((r) => r.work)).toFixed(2)} ms of tasks, ` +
               `the frame at ${median(results[i].map((r) => r.frame)).toFixed(2)} ms`;
  const paired = i ? `; less the first, paired: ${median(results[i].map((r, n) =>
    r.work - results[0][n].work)).toFixed(2)} ms` : '';
  console.log(line + paired);
});
await browser.close();
for (const server of servers) {
  server.closeAllConnections();
  server.close();
}

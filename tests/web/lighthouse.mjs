// Lighthouse (the npm package of the lock file) on Debian's Chromium, with its defaults: a
// phone on a slow 4G connection, simulated. Shared by the test that holds the site to its
// scores and by the benchmark that reports them.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import lighthouse from 'lighthouse';

import { chromiumPath } from './support.mjs';

export const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

// Chromium with a debugging port for Lighthouse, which it writes into its profile.
async function startChromium(profile) {
  const child = spawn(chromiumPath(), [
    '--headless', '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--disable-gpu',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic',
    // The sandbox cannot run as root; everyone else keeps it.
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    'about:blank',
  ], { stdio: ['ignore', 'ignore', 'ignore'] });
  const portFile = join(profile, 'DevToolsActivePort');
  const deadline = Date.now() + 30_000;
  while (!existsSync(portFile) || !readFileSync(portFile, 'utf8').includes('\n')) {
    if (child.exitCode !== null) throw new Error(`chromium ended (${child.exitCode})`);
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('chromium gave no debugging port in 30 s');
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const port = Number(readFileSync(portFile, 'utf8').split('\n')[0]);
  return {
    port,
    stop: () => new Promise((done) => {
      if (child.exitCode !== null || child.signalCode !== null) return done();
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      child.once('exit', () => {
        clearTimeout(timer);
        done();
      });
      return child.kill('SIGTERM');
    }),
  };
}

// Lighthouse's report of the page at `url` (its result object, "LHR").
export async function runLighthouse(url) {
  const profile = mkdtempSync(join(tmpdir(), 'qav-lighthouse-'));
  const chromium = await startChromium(profile);
  try {
    const run = await Promise.race([
      lighthouse(url, { port: chromium.port, output: 'json', logLevel: 'error',
                        onlyCategories: CATEGORIES }),
      new Promise((_, fail) => setTimeout(() => fail(new Error('Lighthouse took over 120 s')),
                                          120_000).unref()),
    ]);
    return run.lhr;
  } finally {
    await chromium.stop();
    rmSync(profile, { recursive: true, force: true });
  }
}

// The audits that count towards a category's score and did not pass.
export function failedAudits(lhr, category) {
  return lhr.categories[category].auditRefs
    .filter((ref) => ref.weight > 0)
    .map((ref) => lhr.audits[ref.id])
    .filter((audit) => audit.scoreDisplayMode !== 'notApplicable' &&
                       audit.scoreDisplayMode !== 'manual' && audit.score !== 1);
}

const METRICS = [['first-contentful-paint', 'first contentful paint'],
                 ['largest-contentful-paint', 'largest contentful paint'],
                 ['total-blocking-time', 'total blocking time'],
                 ['cumulative-layout-shift', 'cumulative layout shift'],
                 ['speed-index', 'speed index']];

// The scores, the metrics and what failed, as lines of a report.
export function reportLines(lhr) {
  const lines = [`Lighthouse ${lhr.lighthouseVersion}, ${lhr.environment.hostUserAgent
    .match(/(?:Headless)?Chrome\/[\d.]+/)?.[0] ?? 'Chromium'}, ${lhr.configSettings.formFactor}, ` +
                 `${lhr.configSettings.throttlingMethod} throttling`];
  lines.push(`  scores: ${CATEGORIES.map((c) => `${c} ${Math.round(lhr.categories[c].score * 100)}`)
    .join(', ')}`);
  lines.push(`  ${METRICS.map(([id, name]) => `${name} ${lhr.audits[id].displayValue}`)
    .join(', ')}`);
  // Performance is scored by its metrics, shown above; the others pass or fail audit by audit.
  for (const category of CATEGORIES.filter((c) => c !== 'performance')) {
    const failed = failedAudits(lhr, category);
    if (failed.length) {
      lines.push(`  ${category} failed: ${failed.map((a) => `${a.id} (${a.score})`).join(', ')}`);
    }
  }
  return lines;
}

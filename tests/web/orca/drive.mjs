// The page with a real screen reader: Orca, in a real browser on the X display that
// run_orca.sh gives it, is driven with real key presses (xdotool), and what it says is read
// from its debug log. Each step is a few keys and what Orca said until it fell silent; the
// checks are what a reader who cannot see the screen must hear at that step.
//   node tests/web/orca/drive.mjs --browser firefox|chromium --site DIR --out DIR
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { serve } from '../../../web/serve.mjs';

const { values: options } = parseArgs({ options: {
  browser: { type: 'string', default: 'firefox' },
  site: { type: 'string' },
  out: { type: 'string' },
} });
const { browser } = options;
const out = options.out;
mkdirSync(out, { recursive: true });
const orcaLog = join(out, `orca-${browser}.log`);
const profile = join(out, `profile-${browser}`);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function run(command, args) {
  return new Promise((done, fail) => {
    execFile(command, args, { timeout: 20_000 }, (error, stdout) => (error ? fail(error)
      : done(stdout)));
  });
}

// Orca's utterances so far, in order: what it handed to speech.
function spoken() {
  let text = '';
  try {
    text = readFileSync(orcaLog, 'utf8');
  } catch {
    return [];
  }
  return [...text.matchAll(/SPEECH OUTPUT: '([\s\S]*?)'\s?\{'established/g)].map((m) => m[1]);
}

// Until `test` holds of what was spoken, or `ms` have passed.
async function until(test, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (test(spoken())) return;
    await sleep(200);
  }
  throw new Error(`${what}: not within ${ms} ms`);
}

// What Orca says from now until it has said nothing new for `quiet` ms (at most `ms` in all),
// and, where the step names what it waits for, not before that was said or `ms` have passed:
// a polite message waits for Orca's turn.
async function heard(action, { quiet = 3500, ms = 25_000, awaited = null } = {}) {
  const from = spoken().length;
  await action();
  const end = Date.now() + ms;
  if (awaited) {
    while (Date.now() < end && !spoken().slice(from).some((u) => awaited.test(u))) {
      await sleep(200);
    }
  }
  let count = spoken().length;
  let still = Date.now();
  while (Date.now() < end) {
    await sleep(200);
    const now = spoken().length;
    if (now !== count) {
      count = now;
      still = Date.now();
    } else if (Date.now() - still >= quiet) {
      break;
    }
  }
  return spoken().slice(from);
}

let window = '';
async function keys(...names) {
  await run('xdotool', ['windowfocus', '--sync', window]).catch(() => {});
  for (const name of names) {
    await run('xdotool', ['key', '--clearmodifiers', name]);
    await sleep(150);
  }
}

function startBrowser(url) {
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  if (browser === 'firefox') {
    // A first start with nothing to show but the page: no welcome, no updates, no probes.
    const prefs = {
      'browser.shell.checkDefaultBrowser': false, 'browser.aboutwelcome.enabled': false,
      'browser.startup.homepage_override.mstone': 'ignore', 'browser.startup.page': 0,
      'datareporting.policy.dataSubmissionEnabled': false,
      'datareporting.policy.dataSubmissionPolicyBypassNotification': true,
      'toolkit.telemetry.reportingpolicy.firstRun': false, 'app.update.enabled': false,
      'app.normandy.enabled': false, 'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'browser.sessionstore.resume_from_crash': false, 'extensions.update.enabled': false,
      'browser.tabs.warnOnClose': false, 'sidebar.revamp': false,
    };
    writeFileSync(join(profile, 'user.js'), Object.entries(prefs)
      .map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    return spawn('firefox-esr', ['--no-remote', '--new-instance', '--profile', profile,
                                 '-width', '1280', '-height', '1000', url],
                 { stdio: 'ignore', env: { ...process.env, GNOME_ACCESSIBILITY: '1' } });
  }
  const args = [`--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check',
                '--force-renderer-accessibility', '--disable-gpu', '--disable-sync',
                '--disable-background-networking', '--disable-component-update',
                '--password-store=basic', '--window-size=1280,1000', '--window-position=0,0'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return spawn('chromium', [...args, url], { stdio: 'ignore',
    env: { ...process.env, ACCESSIBILITY_ENABLED: '1' } });
}

async function openPage(url) {
  const child = startBrowser(url);
  const name = browser === 'firefox' ? 'firefox' : 'chromium';
  const end = Date.now() + 30_000;
  while (!window && Date.now() < end) {
    const found = await run('xdotool', ['search', '--onlyvisible', '--class', name])
      .catch(() => '');
    window = found.trim().split('\n').filter(Boolean).pop() ?? '';
    if (!window) await sleep(300);
  }
  if (!window) throw new Error(`no ${name} window within 30 s`);
  await run('xdotool', ['windowfocus', '--sync', window]).catch(() => {});
  return child;
}

async function closePage(child) {
  window = '';
  child.kill();
  await Promise.race([new Promise((done) => child.once('exit', done)), sleep(10_000)]);
}

// ---- The walk ----

const server = await serve(options.site, 0);
const base = `http://127.0.0.1:${server.address().port}/index.html`;
rmSync(orcaLog, { force: true });
const orca = spawn('orca', ['-u', join(out, 'orca-prefs'), '--debug-file', orcaLog],
                   { stdio: 'ignore' });
const steps = [];
const step = async (name, action, options) => {
  const said = await heard(action, options);
  steps.push({ name, said });
  return said;
};

try {
  await until((s) => s.some((u) => u.includes('Screen reader on')), 30_000, 'Orca starting');
  let page = null;
  await step('load QAVLUBES', async () => { page = await openPage(base); }, { quiet: 4000 });
  await step('a page turn', () => keys('space'), { awaited: /keep it/ });
  await step('another page turn', () => keys('space'), { awaited: /small part/ });
  await step('the menu', () => keys('space'), { awaited: /MENU/ });
  await step('a refusal', () => keys('x', 'Return'), { awaited: /Redo from start/ });
  // The reader's own navigation: Orca+A to browse mode, up into the screen's text, a digit
  // and Enter for Orca, which bring the focus back to the entry line (and Orca to focus mode).
  await step('browse mode', async () => {
    await keys('Insert+a');
    await sleep(800);
    await keys('Up', 'Up');
    await sleep(800);
    await keys('3', 'Return');
  });
  await step('an answer typed', () => keys('1', '2'));
  await step('the answer given', () => keys('Return'), { awaited: /Oxbree began/ });
  // The article's page read line by line in browse mode: Orca+A, the top, the next landmark
  // (the screen), then down line by line.
  await step('read by line', async () => {
    await keys('Insert+a');
    await sleep(800);
    await keys('ctrl+Home', 'm');
    for (let i = 0; i < 8; ++i) {
      await sleep(600);
      await keys('Down');
    }
  });
  await closePage(page);
  await step('load QAVWORDS', async () => { page = await openPage(`${base}?program=QAVWORDS`); },
             { quiet: 4000 });
  await step('the ending', () => keys('3', '0', 'Return'), { awaited: /exit code/ });
  await closePage(page);
} finally {
  orca.kill();
  server.close();
}

// ---- What must have been heard ----

const said = Object.fromEntries(steps.map(({ name, said: s }) => [name, s]));
const all = steps.flatMap((s) => s.said);
const oneOf = (name, pattern) => said[name].some((u) => pattern.test(u));
const checks = [
  ['on load, the banner is read', oneOf('load QAVLUBES', /Welcome to QAV's Papertrove/)],
  ['on load, the banner comes before the bar and the entry line', (() => {
    const text = said['load QAVLUBES'].join('\n');
    const banner = text.search(/Welcome to QAV's Papertrove/);
    const bar = text.search(/F6: from the screen|Entry line|Ctrl\+T|QAVWORDS link/);
    return banner >= 0 && (bar < 0 || banner < bar);
  })()],
  ['a name read whole: "Harold J. Whitcomb"', all.some((u) => /Harold J\. Whitcomb/.test(u))],
  ['a sentence across rows is one text', oneOf('a page turn',
                                                /please help to keep it\s+coming\./)],
  ['a page turn is read', oneOf('another page turn', /only a small part of QAV's Papertrove/)],
  ['the menu is read', oneOf('the menu', /Oxbree MENU/) &&
                       oneOf('the menu', /12\. History of Oxbree/)],
  ['"Your answer is" heard at the menu', oneOf('the menu', /Your answer is/)],
  ['a refusal: "Redo from start"', oneOf('a refusal', /Redo from start/)],
  ['browse mode sends the program nothing', !oneOf('browse mode', /can't\s+understand/)],
  ['an answer is echoed', oneOf('an answer typed', /^1\s*$/) &&
                          oneOf('an answer typed', /^2\s*$/)],
  ['the answer opens its article', oneOf('the answer given', /Oxbree began/) &&
                                   !oneOf('the answer given', /can't\s+understand/)],
  ['on load, the menu is read', oneOf('load QAVWORDS', /Lexplay MENU/) &&
                                oneOf('load QAVWORDS', /30\. Exit to DOS/)],
  ['the ending is spoken', oneOf('the ending', /QAVWORDS ended with exit code 0/)],
  ['blank rows are silent', !all.some((u) => /^\s*$/.test(u) || /^blank\s*$/i.test(u))],
  ['the F6 hint is said once a page', [steps.slice(0, steps.findIndex((s) => s.name === 'load QAVWORDS')),
                                       steps.slice(steps.findIndex((s) => s.name === 'load QAVWORDS'))]
    .every((part) => part.filter((s) => s.name !== 'read by line').flatMap((s) => s.said).filter((u) => /F6: from the screen/.test(u))
      .length === 1)],
  ['line by line: a sentence across rows is one line',
   said['read by line'].some((u) => /rented machine shop in Pell Harbor, Minnesota\. Walter/.test(u))],
];

const lines = [`Orca in ${browser}`];
for (const { name, said: s } of steps) {
  lines.push('', `== ${name}`);
  for (const u of s) lines.push(`  ${JSON.stringify(u)}`);
}
lines.push('', '== checks');
for (const [name, ok] of checks) lines.push(`${ok ? 'ok    ' : 'FAILED'} ${name}`);
const transcript = `${lines.join('\n')}\n`;
writeFileSync(join(out, `transcript-${browser}.txt`), transcript);
process.stdout.write(transcript);
process.exitCode = checks.every(([, ok]) => ok) ? 0 : 1;

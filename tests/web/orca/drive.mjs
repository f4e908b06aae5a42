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

// Orca's debug log so far.
function log() {
  try {
    return readFileSync(orcaLog, 'utf8');
  } catch {
    return '';
  }
}

// Orca's utterances so far, in order: what it handed to speech. The log indents the lines of an
// utterance after its first.
function spoken(text = log()) {
  return [...text.matchAll(/SPEECH OUTPUT: '([\s\S]*?)'\s?\{'established/g)]
    .map((m) => m[1].replace(/\n[ \t]+/g, '\n'));
}

// The key presses Orca has finished with: by then it has acted on them (its own keys) or passed
// them on, and echoed them. (A release may go unseen where the focus moves between the press
// and the release.)
const pressed = (text = log()) =>
  text.split('^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT').length - 1;

// Until `test` holds of the log, or `ms` have passed; whether it held.
async function until(test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    if (test(log())) return true;
    if (Date.now() >= end) return false;
    await sleep(100);
  }
}

// Until Orca has written nothing to its log for `still` ms (at most `ms` in all): it has dealt
// with every event the page sent it, and a polite message waits no longer than 100 ms.
async function settled(still = 1200, ms = 20_000) {
  const end = Date.now() + ms;
  let size = -1;
  let since = Date.now();
  while (Date.now() < end) {
    const now = log().length;
    if (now !== size) {
      size = now;
      since = Date.now();
    } else if (Date.now() - since >= still) {
      return;
    }
    await sleep(100);
  }
}

// What Orca says for an action: from it until what the step waits for was said (at most `ms`),
// and on until Orca has settled.
async function heard(action, { awaited = null, ms = 15_000 } = {}) {
  const from = spoken().length;
  await action(from);
  if (awaited) await until((text) => spoken(text).slice(from).some((u) => awaited.test(u)), ms);
  await settled();
  return spoken().slice(from);
}

// Until Orca has said something that matches `pattern` since utterance `from`.
const sayOf = (pattern, from, ms = 10_000) =>
  until((text) => spoken(text).slice(from).some((u) => pattern.test(u)), ms);

let window = '';
// Each key (a chord as xdotool names it) when Orca has finished with the one before.
async function keys(...names) {
  await run('xdotool', ['windowfocus', '--sync', window]).catch(() => {});
  for (const name of names) {
    const before = pressed();
    await run('xdotool', ['key', '--clearmodifiers', name]);
    const parts = name.split('+').length;
    if (!await until((text) => pressed(text) >= before + parts, 10_000)) {
      throw new Error(`Orca did not take the key ${name} within 10 s`);
    }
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

// The browser started on an empty page, its window found and given the keys, and the page's
// address typed into its address bar as a reader opens a page: the window is active when the
// page loads, as on a desktop (Xvfb has no window manager to make a new window active), and
// Orca meets the page as it loads. The address is typed, not yet entered.
async function openBrowser(url) {
  const child = startBrowser('about:blank');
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
  await settled();
  await keys('ctrl+l');
  await run('xdotool', ['type', '--delay', '20', url]);
  await settled();
  return child;
}

async function closePage(child) {
  window = '';
  const ended = new Promise((done) => child.once('exit', done));
  child.kill();
  if (!await Promise.race([ended.then(() => true), sleep(10_000).then(() => false)])) {
    child.kill('SIGKILL');
  }
}

// ---- The walk ----

const server = await serve(options.site, 0);
const base = `http://127.0.0.1:${server.address().port}/index.html`;
rmSync(orcaLog, { force: true });
const orca = spawn('orca', ['-u', join(out, 'orca-prefs'), '--debug-file', orcaLog],
                   { stdio: 'ignore', env: { ...process.env, QAV_ORCA_LOG: orcaLog } });
const steps = [];
const step = async (name, action, options) => {
  const said = await heard(action, options);
  steps.push({ name, said });
  return said;
};

try {
  if (!await until((text) => spoken(text).some((u) => u.includes('Screen reader on')), 30_000)) {
    throw new Error('Orca did not start within 30 s');
  }
  let page = null;
  page = await openBrowser(base);
  await step('load QAVLUBES', () => keys('Return'), { awaited: /Please press any key/,
                                                      ms: 30_000 });
  await step('a page turn', () => keys('space'), { awaited: /keep it/ });
  await step('another page turn', () => keys('space'), { awaited: /small part/ });
  await step('the menu', () => keys('space'), { awaited: /MENU/ });
  await step('a refusal', () => keys('x', 'Return'), { awaited: /Redo from start/ });
  await step('another refusal', () => keys('x', 'Return'), { awaited: /Redo from start/ });
  // The reader's own navigation: Orca+A to browse mode, up into the screen's text, a digit
  // and Enter for Orca, which bring the focus back to the entry line (and Orca to focus mode).
  await step('browse mode', async (from) => {
    await keys('Insert+a');
    await sayOf(/^Browse mode$/, from);
    await keys('Up', 'Up', '3', 'Return');
  }, { awaited: /^Focus mode$/ });
  await step('an answer typed', () => keys('1', '2'));
  await step('the answer given', () => keys('Return'), { awaited: /Oxbree began/ });
  // The article's page read line by line in browse mode: Orca+A, the top, the next landmark
  // (the screen), then down line by line.
  await step('read by line', async (from) => {
    await keys('Insert+a');
    await sayOf(/^Browse mode$/, from);
    await keys('ctrl+Home', 'm', ...Array(8).fill('Down'));
  });
  await closePage(page);
  page = await openBrowser(`${base}?program=QAVWORDS`);
  await step('load QAVWORDS', () => keys('Return'), { awaited: /Your answer is/, ms: 30_000 });
  await step('the ending', () => keys('3', '0', 'Return'), { awaited: /exit code/ });
  await closePage(page);
} finally {
  // Orca is a child of this run, which ends only with it: it is asked to end, then made to.
  const ended = new Promise((done) => orca.once('exit', done));
  orca.kill();
  if (!await Promise.race([ended.then(() => true), sleep(5000).then(() => false)])) {
    orca.kill('SIGKILL');
  }
  server.closeAllConnections?.();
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
  ['on load, the first screen is said once',
   said['load QAVLUBES'].filter((u) => /Please press any key/.test(u)).length === 1],
  ['a name read whole: "Harold J. Whitcomb"', all.some((u) => /Harold J\. Whitcomb/.test(u))],
  ['a sentence across rows is one text', oneOf('a page turn',
                                                /please help to keep it\s+coming\./)],
  ['a page turn is read', oneOf('another page turn', /only a small part of QAV's Papertrove/)],
  ['the menu is read', oneOf('the menu', /Oxbree MENU/) &&
                       oneOf('the menu', /12\. History of Oxbree/)],
  ['"Your answer is" heard at the menu', oneOf('the menu', /Your answer is/)],
  ['a refusal: "Redo from start"', oneOf('a refusal', /Redo from start/)],
  ['another refusal: "Redo from start" again', oneOf('another refusal', /Redo from start/)],
  ['browse mode sends the program nothing', !oneOf('browse mode', /can't\s+understand/)],
  ['an answer is echoed', oneOf('an answer typed', /^1\s*$/) &&
                          oneOf('an answer typed', /^2\s*$/)],
  ['the answer opens its article', oneOf('the answer given', /Oxbree began/) &&
                                   !oneOf('the answer given', /can't\s+understand/)],
  ['on load, the menu is read', oneOf('load QAVWORDS', /Lexplay MENU/) &&
                                oneOf('load QAVWORDS', /30\. Exit to DOS/)],
  ['the ending is spoken once',
   said['the ending'].filter((u) => /QAVWORDS ended with exit code 0/.test(u)).length === 1],
  ['blank rows are silent', !all.some((u) => /^\s*$/.test(u) || /^blank\s*$/i.test(u))],
  // Each page's walk but the reading of the bar line by line, where the hint is the bar's text.
  ['the F6 hint is said once a page', (() => {
    const second = steps.findIndex((s) => s.name === 'load QAVWORDS');
    return [steps.slice(0, second), steps.slice(second)].every((part) => part
      .filter((s) => s.name !== 'read by line').flatMap((s) => s.said)
      .filter((u) => /F6: from the screen/.test(u)).length === 1);
  })()],
  ['line by line: a sentence across rows is one line',
   oneOf('read by line', /rented machine shop in Pell Harbor, Minnesota\. Walter/)],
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

// The three browser engines behind one small interface, for the tests that every engine must
// pass: Chromium (Playwright), Firefox ESR (Puppeteer over WebDriver BiDi) and WebKitGTK (its
// WebDriver, WebKitWebDriver, under the X display the test gives it). Each opens a page at a
// size, with touch or a mouse, types keys, clicks or taps at a point, runs a function in the
// page and says what the page reported as errors.
import { spawn } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { createServer } from 'node:net';

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

import { chromiumPath, launchOptions, within } from './support.mjs';

const FIREFOX = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
const XVFB = '/usr/bin/Xvfb';

// Why an engine cannot run here, or null.
export function missing(engine) {
  const need = { chromium: () => chromiumPath(), firefox: () => FIREFOX,
                 webkit: () => WEBKIT_DRIVER }[engine];
  try {
    accessSync(need(), constants.X_OK);
  } catch (e) {
    return `${engine}: ${e.message}`;
  }
  if (engine === 'webkit') {
    try {
      accessSync(XVFB, constants.X_OK);
    } catch {
      return `webkit: no X server to run in (${XVFB}: Debian's xvfb)`;
    }
  }
  return null;
}

// The page's errors and console errors, kept where each engine can see them from the start.
function recordErrors() {
  window.qavErrors = [];
  addEventListener('error', (e) => window.qavErrors.push(`error: ${e.message}`));
  addEventListener('unhandledrejection', (e) => window.qavErrors.push(`rejection: ${e.reason}`));
}

// Playwright's and puppeteer's pages answer these alike: one driver serves both. The error
// listeners go on before the page's first script runs, as the init script does.
function pageDriver(page, context, touch) {
  const faults = [];
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && faults.push(`console: ${m.text()}`));
  return {
    faults: async () => [...faults, ...await page.evaluate(() => window.qavErrors ?? [])],
    goto: (url) => page.goto(url),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    point: (x, y) => (touch ? page.touchscreen.tap(x, y) : page.mouse.click(x, y)),
    close: () => context.close(),
  };
}

export async function launch(engine) {
  if (engine === 'chromium') return chromiumEngine();
  if (engine === 'firefox') return firefoxEngine();
  return webkitEngine();
}

async function chromiumEngine() {
  const browser = await chromium.launch(launchOptions());
  return {
    async open({ width, height, touch }) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch,
                                                 isMobile: touch });
      context.setDefaultTimeout(10_000);
      const page = await context.newPage();
      await page.addInitScript(recordErrors);
      return pageDriver(page, context, touch);
    },
    close: () => browser.close(),
  };
}

async function firefoxEngine() {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true, protocol: 'webDriverBiDi',
    timeout: 30_000,
    // Nothing reaches out: no updates, no studies, no captive-portal probes.
    extraPrefsFirefox: { 'network.captive-portal-service.enabled': false,
                         'network.connectivity-service.enabled': false,
                         'app.update.enabled': false, 'app.normandy.enabled': false,
                         'browser.safebrowsing.malware.enabled': false,
                         'browser.safebrowsing.phishing.enabled': false },
  });
  return {
    async open({ width, height, touch }) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      page.setDefaultTimeout(10_000);
      await page.setViewport({ width, height, hasTouch: touch, isMobile: false });
      await page.evaluateOnNewDocument(recordErrors);
      return pageDriver(page, context, touch);
    },
    close: () => browser.close(),
  };
}

// A free loopback port for the WebDriver server.
function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// WebDriver (the W3C protocol over HTTP), the few commands the tests use.
// An X server of the test's own, on the first free display: the one the browser runs on.
async function startX() {
  const server = spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten',
                              'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await within(new Promise((done, fail) => {
    let said = '';
    server.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) done(`:${said.trim()}`);
    });
    server.once('exit', (code) => fail(new Error(`Xvfb ended with ${code}`)));
  }), 20_000, 'Xvfb starting');
  return {
    display,
    stop: () => new Promise((done) => {
      if (server.exitCode !== null) return done();
      server.once('exit', done);
      return server.kill();
    }),
  };
}

async function webkitEngine() {
  const port = await freePort();
  const x = await startX();
  const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`, '--host=local'], {
    stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, DISPLAY: x.display } });
  const call = async (method, path, body) => {
    const response = await within(fetch(`http://127.0.0.1:${port}${path}`, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) }), 30_000,
                                  `WebKitWebDriver ${method} ${path}`);
    const answer = await response.json();
    if (answer.value?.error) throw new Error(`WebDriver ${path}: ${answer.value.message}`);
    return answer.value;
  };
  // Until the server answers.
  for (let tries = 0; ; ++tries) {
    try {
      await call('GET', '/status');
      break;
    } catch (e) {
      if (tries > 100) throw new Error(`WebKitWebDriver did not start: ${e.message}`);
      await new Promise((done) => setTimeout(done, 100));
    }
  }
  // One browser for every page: the driver serves one session at a time.
  const session = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { args: ['--automation'] } } } });
  const at = `/session/${session.sessionId}`;
  return {
    async open({ width, height, touch }) {
      await call('POST', `${at}/url`, { url: 'about:blank' });
      await call('POST', `${at}/window/rect`, { width, height: height + 80 });
      // The window's inside at the size asked for, whatever the frame around it takes.
      const inside = await call('POST', `${at}/execute/sync`, {
        script: 'return [innerWidth, innerHeight]', args: [] });
      await call('POST', `${at}/window/rect`, { width: width * 2 - inside[0],
                                                 height: height * 2 + 80 - inside[1] });
      const pointer = touch ? 'touch' : 'mouse';
      const act = (actions) => call('POST', `${at}/actions`, { actions });
      const run = (script) => call('POST', `${at}/execute/sync`, { script, args: [] });
      return {
        // WebDriver runs no script before a page's own: errors are recorded from its load on.
        // (The browser started by the driver writes no console messages anywhere.)
        faults: () => run('return window.qavErrors ?? ["no error recorder"]'),
        async goto(url) {
          await call('POST', `${at}/url`, { url });
          await run(`(${recordErrors})()`);
        },
        evaluate: (fn, arg) => call('POST', `${at}/execute/async`, {
          script: `const done = arguments[arguments.length - 1];
                   Promise.resolve((${fn})(arguments[0])).then(done, (e) => done({ qavError: String(e) }));`,
          args: [arg ?? null] }).then((value) => {
          if (value?.qavError) throw new Error(value.qavError);
          return value;
        }),
        press: (key) => act([{ type: 'key', id: 'keys', actions: [
          { type: 'keyDown', value: KEY_VALUES[key] ?? key },
          { type: 'keyUp', value: KEY_VALUES[key] ?? key }] }]),
        point: (x, y) => act([{ type: 'pointer', id: pointer,
                                parameters: { pointerType: pointer }, actions: [
          { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]),
        close: () => call('POST', `${at}/url`, { url: 'about:blank' }),
      };
    },
    async close() {
      await call('DELETE', at).catch(() => {});
      driver.kill();
      await new Promise((done) => (driver.exitCode !== null ? done() : driver.once('exit', done)));
      await x.stop();
    },
  };
}

// WebDriver's code points for the named keys.
const KEY_VALUES = { Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Tab: '\uE004',
                     F1: '\uE031', ArrowLeft: '\uE012', ArrowRight: '\uE014' };

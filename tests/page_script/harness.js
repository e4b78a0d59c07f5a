'use strict';
// Shared set-up for the page-script tests: a page server on 127.0.0.1,
// Debian's Chromium driven by playwright-core, and pages that get the page
// script the way the program injects it (bridge first, then the script, at
// the creation of every document).

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const PAGE_SCRIPT = fs.readFileSync(path.join(__dirname, '..', '..', 'assets', 'page_script.js'), 'utf8');

const CHROMIUM_ARGS = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Nothing but the local page server is ever reached, whatever a page asks for.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost',
];

// Stands in for the bridge the browser backends define in the top document
// only: a frozen, read-only window.ipc whose postMessage records every text.
const IPC_STAND_IN = `(() => {
  if (window.top !== window) return;
  const sent = [];
  Object.defineProperty(window, '__ipcSent', { value: sent });
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: (text) => { sent.push(String(text)); } }),
    writable: false, configurable: false, enumerable: false,
  });
})();`;

// The controllable clock's time at installation, and how far it is moved on
// once the page has loaded (it runs with real time until then).
const CLOCK_START_MS = 1_000_000;
const CLOCK_LOAD_ALLOWANCE_MS = 60_000;

function html(body, head = '') {
  return `<!doctype html><html><head><meta charset="utf-8">${head}</head><body>${body}</body></html>`;
}

// Serves the given pages ({ '/path': htmlText }); any other path gets a small
// empty page, so iframes and form targets always load locally.
function startServer(pages = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const body = Object.prototype.hasOwnProperty.call(pages, url.pathname)
      ? pages[url.pathname]
      : html(`<p>${url.pathname}</p>`);
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ server, origin: `http://127.0.0.1:${port}`, port });
    });
  });
}

async function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// One harness per test file: a browser and a server shared by its tests.
async function startHarness(pages) {
  const browser = await launch();
  const { server, origin, port } = await startServer(pages);
  // The same server under another name: a second origin for frames.
  const otherOrigin = `http://localhost:${port}`;
  const contexts = [];

  // A fresh context per page, so no test sees another's documents or locks.
  // beforeScripts run before the page script (the "page's own" globals it
  // captures at installation); ipc: false leaves window.ipc undefined.
  // clock: true gives the page Playwright's controllable clock, paused at the
  // time the page loaded (page.clock.runFor moves it on); it is installed
  // before the page script, which captures the page's timer functions.
  async function openPage(pathname, { ipc = true, beforeScripts = [], pageScript = true, clock = false } = {}) {
    const context = await browser.newContext();
    contexts.push(context);
    if (clock) {
      await context.clock.install({ time: CLOCK_START_MS });
    }
    await context.route((url) => !url.href.startsWith(origin + '/') && !url.href.startsWith(otherOrigin + '/'),
      (route) => route.abort());
    if (ipc) {
      await context.addInitScript(IPC_STAND_IN);
    }
    for (const script of beforeScripts) {
      await context.addInitScript(script);
    }
    if (pageScript) {
      await context.addInitScript(PAGE_SCRIPT);
    }
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(origin + pathname);
    if (clock) {
      await page.clock.pauseAt(CLOCK_START_MS + CLOCK_LOAD_ALLOWANCE_MS);
    }
    return { page, errors, sent: () => page.evaluate(() => (window.__ipcSent || []).slice()) };
  }

  // Closes every page opened so far; tests call it between cases.
  async function closePages() {
    const open = contexts.splice(0);
    await Promise.all(open.map((context) => context.close().catch(() => {})));
  }

  async function close() {
    await closePages();
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  }

  return { origin, otherOrigin, port, openPage, closePages, close };
}

// Animation-frame callbacks of a chain run for about `ms` milliseconds in a
// page or frame.
function countAnimationFrames(target, ms) {
  return target.evaluate((duration) => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const tick = () => {
      frames += 1;
      if (performance.now() - start < duration) {
        requestAnimationFrame(tick);
      } else {
        resolve(frames);
      }
    };
    requestAnimationFrame(tick);
  }), ms);
}

// Animation-frame callbacks of a chain run for `ms` milliseconds of the
// page's controllable clock (a page opened with clock: true): the same count
// on any machine, however loaded.
async function countAnimationFramesOnClock(page, ms) {
  await page.evaluate((duration) => {
    const counter = { frames: 0 };
    window.__frameCounter = counter;
    const start = performance.now();
    const tick = () => {
      counter.frames += 1;
      if (performance.now() - start < duration) {
        requestAnimationFrame(tick);
      }
    };
    requestAnimationFrame(tick);
  }, ms);
  await page.clock.runFor(ms);
  return page.evaluate(() => window.__frameCounter.frames);
}

module.exports = { PAGE_SCRIPT, countAnimationFrames, countAnimationFramesOnClock, html, startHarness };

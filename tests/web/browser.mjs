// What the browser tests share: headless Chromium started and bounded by
// the test, pages served from the loopback address, every wait bounded with
// a message that says what was awaited and what was seen.
//
// Environment: MODEX_NODE_TOOLS, the folder puppeteer-core was installed
// into (tests/web/setup.sh); MODEX_CHROMIUM, the browser (default: chromium
// on PATH).
import { createRequire } from 'node:module';
import { promises as fs, constants as fsc } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';

export { serve };

const tools = process.env.MODEX_NODE_TOOLS;
if (!tools)
  throw new Error('MODEX_NODE_TOOLS is not set: the folder tests/web/setup.sh installed puppeteer-core into');
const puppeteer = createRequire(path.join(tools, 'package.json'))('puppeteer-core');

// Every bound in one place: generous, since the machine may be loaded.
export const LIMIT = {
  launch: 60_000,  // the browser up
  load: 60_000,    // a page loaded and its program running
  run: 120_000,    // a run to its end
  change: 30_000,  // the picture answering one pointer action
};

async function executable() {
  const given = process.env.MODEX_CHROMIUM;
  const candidates = given ? [given] : (process.env.PATH || '').split(path.delimiter).flatMap(
    (dir) => ['chromium', 'chromium-browser'].map((name) => path.join(dir, name)));
  for (const file of candidates) {
    try {
      await fs.access(file, fsc.X_OK);
      return file;
    } catch {}
  }
  throw new Error(given ? `MODEX_CHROMIUM=${given} is not an executable`
                        : 'no chromium on PATH (Debian package chromium; or set MODEX_CHROMIUM)');
}

// The browser, with a profile of its own that is removed with it.
export async function launch() {
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-chromium-'));
  const args = ['--headless=new', `--user-data-dir=${profile}`, '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--window-size=1280,1000'];
  if (process.getuid?.() === 0)
    args.push('--no-sandbox');  // Chromium refuses to run as root with its sandbox
  const browser = await puppeteer.launch({
    executablePath: await executable(), headless: false, args, timeout: LIMIT.launch,
    protocolTimeout: LIMIT.run, defaultViewport: { width: 1280, height: 1000 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    await fs.rm(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of the browser with every console error, page error and failed
// request kept in problems.
export async function openPage(browser) {
  const page = await browser.newPage();
  page.setDefaultTimeout(LIMIT.load);
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error')
      page.problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => {
    if (r.status() >= 400)
      page.problems.push(`HTTP ${r.status()} for ${r.url()}`);
  });
  return page;
}

// What the page says: its state, exit status, failure and output panel.
export function pageState(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state || '',
    status: document.body.dataset.status,
    frames: Number(document.body.dataset.frames || 0),
    line: document.getElementById('state').textContent,
    failure: document.getElementById('failure').hidden ? '' : document.getElementById('failure').textContent,
    output: document.getElementById('output').textContent,
  }));
}

// Waits until test(state) holds for the page's state, at most ms; fails
// with what was awaited and the state last seen.
export async function waitForState(page, what, test, ms = LIMIT.load) {
  const end = Date.now() + ms;
  let seen;
  for (;;) {
    seen = await pageState(page);
    if (test(seen))
      return seen;
    if (Date.now() > end)
      throw new Error(`waited ${ms / 1000} s for ${what}; the page shows ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Waits until value() (evaluated in the page) satisfies test, at most ms.
export async function waitFor(page, what, value, test, ms = LIMIT.change) {
  const end = Date.now() + ms;
  let seen;
  for (;;) {
    seen = await page.evaluate(value);
    if (test(seen))
      return seen;
    if (Date.now() > end) {
      const state = await pageState(page);
      throw new Error(`waited ${ms / 1000} s for ${what}; last seen ${JSON.stringify(seen).slice(0, 300)}; ` +
                      `the page shows ${JSON.stringify(state)}`);
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}

// A folder served for one test: the page's three files of a build folder
// copied in, as a user publishes them, with any further files given.
export async function publish(buildDir, program, extra = {}) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-page-'));
  for (const ext of ['.html', '.js', '.wasm'])
    await fs.copyFile(path.join(buildDir, program + ext), path.join(dir, program + ext));
  for (const [name, content] of Object.entries(extra)) {
    const file = path.join(dir, name);
    if (content === null)
      await fs.rm(file, { force: true });
    else
      await fs.writeFile(file, content);
  }
  return dir;
}

// Runs body(browser, server, dir) with the page of program published into a
// folder of its own and served; everything is closed and removed however
// it ends. A failure prints its message and ends the process with 1.
export async function withPage(buildDir, program, extra, body) {
  const dir = await publish(buildDir, program, extra);
  const server = await serve(dir);
  let browser;
  try {
    browser = await launch();
    await body(browser, server.url, dir);
  } finally {
    if (browser)
      await browser.close();
    await server.close();
    await fs.rm(dir, { recursive: true, force: true });
  }
}

export function check(condition, message) {
  if (!condition)
    throw new Error(message);
}

// The test's main: runs it, prints PASS or the failure, sets the status.
export function main(name, body) {
  body().then(() => {
    console.log(`${name}: passed`);
  }, (e) => {
    console.error(`${name}: FAILED: ${e.stack || e}`);
    process.exitCode = 1;
  });
}

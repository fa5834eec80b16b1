// Every page the build makes carries a Content-Security-Policy that allows
// only what the page uses and no network at all: the greeting page, a
// greeting saved from it, the maker (and the greeting in its preview frame)
// and the video page. Each is opened in headless Chromium and still works,
// while a fetch, an XMLHttpRequest and an image to a server this test runs
// on 127.0.0.1 are refused and no request reaches the server. The same
// attempts from a page without the policy do reach it (the server counts).
//
//   node tests/web/policy_test.js WEB_DIR
//
// The server listens on 127.0.0.1 only and closes when the test ends (or
// after five minutes, whichever comes first).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, watchPage } = require('./support.js');

const [webDir] = process.argv.slice(2);
if (!webDir) {
  console.error('usage: policy_test.js WEB_DIR');
  process.exit(2);
}

const kWait = { timeout: 120000, polling: 50 };
const kServerLifetime = 5 * 60 * 1000;
// The sources a page may name: its own inline code, WebAssembly, and memory (blob:).
const kAllowedSources = new Set(["'none'", "'unsafe-inline'", "'wasm-unsafe-eval'", 'blob:']);

let browser;
let folder;
let server;
let address;
const arrived = [];

// The page's policy from its meta tag, as directive -> sources.
function policyOf(html) {
  const head = html.slice(0, html.search(/<\/head>/i));
  const tags = [...head.matchAll(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/gi)];
  assert.equal(tags.length, 1, 'one Content-Security-Policy meta tag in the head');
  const policy = new Map();
  for (const part of tags[0][1].split(';').map((text) => text.trim()).filter(Boolean)) {
    const [directive, ...sources] = part.split(/\s+/);
    policy.set(directive, sources);
  }
  return policy;
}

// A fetch, an XMLHttpRequest and an image to the server, from inside a page
// or frame: what became of each.
function tryNetwork(target, base) {
  return target.evaluate(async (to) => {
    const fetched = await fetch(`${to}/fetch`).then(() => 'loaded', () => 'refused');
    const xhr = await new Promise((resolve) => {
      const request = new XMLHttpRequest();
      request.onload = () => resolve('loaded');
      request.onerror = () => resolve('refused');
      try {
        request.open('GET', `${to}/xhr`);
        request.send();
      } catch (error) {
        resolve('refused');
      }
    });
    const image = await new Promise((resolve) => {
      const picture = new Image();
      picture.onload = () => resolve('loaded');
      picture.onerror = () => resolve('refused');
      picture.src = `${to}/image.png`;
    });
    return { fetched, xhr, image };
  }, base);
}

// Keeps what the policy refused in window.policyViolations (in every frame).
function keepViolations() {
  window.policyViolations = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
}

// The greeting page with other data, as the maker saves it (greeting/data_block.js).
async function savedGreeting() {
  const dataBlock = await import(url.pathToFileURL(path.join(__dirname, '..', '..', 'greeting', 'data_block.js')).href);
  const carried = fs.readFileSync(path.join(webDir, 'wobix.html'), 'utf8');
  const entries = await dataBlock.decodeDataBlock(dataBlock.pageDataText(carried), dataBlock.kDataBlockMaxBytes);
  const title = 'Saved for the policy test';
  const changed = entries.map((entry) => (entry.id === dataBlock.kResourceTitle ?
    { id: entry.id, bytes: new TextEncoder().encode(title) } : entry));
  const html = dataBlock.replacePageDataText(carried, await dataBlock.encodeDataBlock(changed));
  const file = path.join(folder, 'saved greeting.html');
  fs.writeFileSync(file, dataBlock.replacePageTitle(html, title) ?? html);
  return file;
}

// Opens the greeting page and plays it past its question.
async function playGreeting(page) {
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  const no = (await page.$$('#overlay:not([hidden]) #box button'))[1];
  assert.equal(await no.evaluate((element) => element.textContent), 'No');
  await no.click();
  await page.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 30, kWait);
  return [page.mainFrame()];
}

const kPages = [
  { name: 'the greeting page', file: () => path.join(webDir, 'wobix.html'), works: playGreeting },
  { name: 'a saved greeting', file: savedGreeting, works: playGreeting },
  {
    name: 'the maker and its preview',
    file: () => path.join(webDir, 'maker.html'),
    works: async (page) => {
      await page.waitForFunction(() => window.maker && window.maker.ready && window.maker.changes > 0 &&
                                       window.maker.shownChange === window.maker.changes, kWait);
      const frame = page.frames().find((f) => f !== page.mainFrame());
      await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 30, kWait);
      return [page.mainFrame(), frame];
    },
  },
  {
    name: 'the video page',
    file: () => path.join(webDir, 'video.html'),
    works: async (page) => {
      await page.waitForFunction(() => typeof WobixVideo === 'object' && document.getElementById('save-video'), kWait);
      return [page.mainFrame()];
    },
  },
];

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-policy-'));
  server = http.createServer((request, response) => {
    arrived.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
    response.end('here');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}`;
  setTimeout(() => server.close(), kServerLifetime).unref();
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('a page without the policy reaches the server (the count works)', async () => {
  const file = path.join(folder, 'open.html');
  fs.writeFileSync(file, '<!doctype html><title>open</title><p>no policy</p>\n');
  const page = await browser.newPage();
  await page.goto(url.pathToFileURL(file).href);
  const before = arrived.length;
  const result = await tryNetwork(page.mainFrame(), address);
  assert.equal(result.fetched, 'loaded');
  assert.equal(result.xhr, 'loaded');
  assert.deepEqual(arrived.slice(before).sort(), ['/fetch', '/image.png', '/xhr'], 'the server counted every request');
  await page.close();
});

for (const row of kPages) {
  test(`${row.name}: a policy with no network, and nothing reaches the server`, async () => {
    const file = await row.file();
    const policy = policyOf(fs.readFileSync(file, 'utf8'));
    assert.deepEqual(policy.get('default-src'), ["'none'"], 'default-src');
    assert.ok(!policy.has('connect-src'), 'no connect-src');
    for (const [directive, sources] of policy) {
      for (const source of sources) assert.ok(kAllowedSources.has(source), `${directive} allows ${source}`);
    }
    assert.ok(policy.get('script-src').includes("'wasm-unsafe-eval'"), 'the page runs its WebAssembly');

    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    watchPage(page);
    await page.evaluateOnNewDocument(keepViolations);
    await page.goto(url.pathToFileURL(file).href);
    const frames = await row.works(page);
    // What the page does to work, the policy allows.
    for (const frame of frames) assert.deepEqual(await frame.evaluate(() => window.policyViolations), [], row.name);
    const before = arrived.length;
    for (const frame of frames) {
      const result = await tryNetwork(frame, address);
      assert.deepEqual(result, { fetched: 'refused', xhr: 'refused', image: 'refused' },
                       `${row.name}${frame === page.mainFrame() ? '' : ' (preview frame)'}`);
    }
    assert.deepEqual(arrived.slice(before), [], 'no request reached the server');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

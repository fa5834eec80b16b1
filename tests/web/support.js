// What the browser tests share: Chromium started the way they all run it,
// pictures read from binary PPM files and compared, and the first sound in
// recorded samples.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const puppeteer = require('puppeteer-core');

// Headless Chromium ($CHROMIUM, else /usr/bin/chromium) with SwiftShader's
// WebGL (webgl: false leaves it out), file pages allowed to read files next
// to them; args: more switches, the rest: more launch options.
function launchBrowser({ webgl = true, args = [], ...options } = {}) {
  const graphics = webgl ? ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : [];
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    ...options,
    args: ['--no-sandbox', ...graphics, '--allow-file-access-from-files', ...args],
  });
}

// The RGB bytes of a binary PPM file, its size checked when given.
function readPpm(file, width, height) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(header, `${file} is not a binary PPM`);
  if (width !== undefined) assert.equal(+header[1], width, `${file}: width`);
  if (height !== undefined) assert.equal(+header[2], height, `${file}: height`);
  return bytes.subarray(header[0].length);
}

// How far two pictures are apart: the mean difference over all channels and
// the share of pixels where a channel differs by more than 32.
function compare(a, b) {
  let sum = 0;
  let far = 0;
  for (let i = 0; i < a.length; i += 3) {
    let worst = 0;
    for (let k = 0; k < 3; k++) {
      const d = Math.abs(a[i + k] - b[i + k]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > 32) far++;
  }
  return { mean: sum / a.length, farShare: far / (a.length / 3) };
}

// The page's picture framesAhead frames on (window.wobix.capture, RGBA rows
// bottom first) as RGB rows top first; target is a page or a frame.
async function capturePicture(target, framesAhead, width, height) {
  const data = await target.evaluate(async (n) => {
    const shot = await window.wobix.capture(n);
    let binary = '';
    for (let i = 0; i < shot.pixels.length; i += 8192) {
      binary += String.fromCharCode.apply(null, shot.pixels.subarray(i, i + 8192));
    }
    return btoa(binary);
  }, framesAhead);
  const rgba = Buffer.from(data, 'base64');
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = ((height - 1 - y) * width + x) * 4;
      rgba.copy(rgb, (y * width + x) * 3, from, from + 3);
    }
  }
  return rgb;
}

// Keeps the page's uncaught errors in page.errors and the addresses it asks
// for in page.requests.
function watchPage(page) {
  page.errors = [];
  page.requests = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('request', (request) => page.requests.push(request.url()));
}

// The index of the first frame (a left sample) of interleaved stereo samples
// that is not silent, or -1.
function firstSound(samples) {
  for (let i = 0; i < samples.length; i++) if (samples[i] !== 0) return i - (i % 2);
  return -1;
}

// The base64 text of a gzip bomb: gibibytes GiB of zeros in one gzip member
// (about 1 MB of gzip per GiB), made a MiB at a time.
async function gzipBombText(gibibytes) {
  const zlib = require('node:zlib');
  const packer = zlib.createGzip({ level: 9 });
  const parts = [];
  packer.on('data', (part) => parts.push(part));
  const ended = new Promise((resolve, reject) => packer.on('end', resolve).on('error', reject));
  const zeros = Buffer.alloc(1 << 20);
  for (let i = 0; i < gibibytes * 1024; i++) {
    if (!packer.write(zeros)) await new Promise((resolve) => packer.once('drain', resolve));
  }
  packer.end();
  await ended;
  return Buffer.concat(parts).toString('base64');
}

// The renderer processes' ids (the browser's SystemInfo.getProcessInfo).
async function rendererIds(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.filter((process) => process.type === 'renderer').map((process) => process.id);
}

// The most memory the process has held (VmHWM: peak resident set), in bytes.
function peakMemory(pid) {
  const found = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
  return found ? Number(found[1]) * 1024 : 0;
}

// Opens url in a browser context of its own, so in a renderer process of its
// own, and runs work(page) there; the result, the milliseconds from the
// navigation to work's end and the new renderer's peak memory in bytes.
async function inOwnRenderer(browser, url, work) {
  const before = new Set(await rendererIds(browser));
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    const started = performance.now();
    await page.goto(url);
    const result = await work(page);
    const milliseconds = performance.now() - started;
    const fresh = (await rendererIds(browser)).filter((id) => !before.has(id));
    const peak = Math.max(0, ...fresh.map(peakMemory));
    return { result, milliseconds, peak, errors: page.errors };
  } finally {
    await context.close();
  }
}

// Runs a program to its end; its standard output (a failure throws with its
// standard error).
function run(program, args) {
  return childProcess.execFileSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
}

// For page.evaluateOnNewDocument: records what each ScriptProcessorNode hands
// on, in window.audioLog.outputs ({left, right}: one array per callback), in
// every frame the page holds (the maker's preview makes its sound in its own).
function recordAudioOutputs() {
  window.audioLog = { outputs: [] };
  const descriptor = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() { return descriptor.get.call(this); },
    set(handler) {
      if (!handler) { descriptor.set.call(this, handler); return; }
      const record = { left: [], right: [] };
      window.audioLog.outputs.push(record);
      descriptor.set.call(this, (event) => {
        handler(event);
        record.left.push(Array.from(event.outputBuffer.getChannelData(0)));
        record.right.push(Array.from(event.outputBuffer.getChannelData(1)));
      });
    },
  });
}

module.exports = { launchBrowser, readPpm, compare, capturePicture, watchPage, firstSound, gzipBombText, rendererIds,
                   peakMemory, inOwnRenderer, run, recordAudioOutputs };

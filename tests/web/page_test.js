// The greeting's web page as a visitor meets it: the page alone in an empty
// folder, opened as file:// in headless Chromium (software WebGL), driven by
// clicks and keys. The question and its buttons; "No", the loading bar; scene
// frames against the native frame renderer's frames for the same clock; the
// sound the page hands to the audio destination against wobix-xm render;
// Escape stops the sound and shows "Play again" and the version, which starts
// over; "Yes" enters full screen; "Cancel" leaves a line with a button to play
// after all; damaged data is refused with the data block reader's sentence;
// nothing is ever requested but the page itself.
//
//   node tests/web/page_test.js PAGE FRAME_RENDERER WOBIX_XM DATA_DIR
//
// Waits on conditions only (frames drawn, boxes shown, sound recorded); the
// page's test hook (window.wobix) fixes the clock for the frame comparison.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, readPpm, compare, capturePicture, firstSound, gzipBombText, inOwnRenderer } =
  require('./support.js');

const [pagePath, frameRenderer, player, dataDir] = process.argv.slice(2);
if (!pagePath || !frameRenderer || !player || !dataDir) {
  console.error('usage: page_test.js PAGE FRAME_RENDERER WOBIX_XM DATA_DIR');
  process.exit(2);
}

const kWidth = 800, kHeight = 600;
const kLoadingFrames = 22;
const kDefaultTitle = 'Happy Birthday 2 Zelmor and Gulve!';
const kWait = { timeout: 90000, polling: 50 };
const kFrozenClock = 100000;
const kVersion = fs.readFileSync(path.join(__dirname, '..', '..', 'VERSION'), 'utf8').trim();
// The one data block codec, the page's own (docs/data-block.md).
const codecLoaded = import(url.pathToFileURL(path.join(__dirname, '..', '..', 'greeting', 'data_block.js')).href);

let browser;
let folder;
let pageUrl;
// Every request a page made that is not the page's own file (or data: or
// blob: inside it): the page must work offline and ask for nothing.
const foreignRequests = [];

function watchRequests(page) {
  page.on('request', (request) => {
    const wanted = request.url();
    const own = wanted === page.ownUrl || /^(data|blob):/.test(wanted);
    if (!own) foreignRequests.push(wanted);
  });
}

// Before the page runs: records every AudioContext, what each
// ScriptProcessorNode's callback hands over (the samples that go to the
// destination it is connected to) and what each node is connected to.
function recordAudio() {
  window.audioLog = { contexts: [], outputs: [], directToDestination: true };
  const NativeContext = window.AudioContext;
  window.AudioContext = function (options) {
    const context = new NativeContext(options);
    window.audioLog.contexts.push(context);
    return context;
  };
  window.AudioContext.prototype = NativeContext.prototype;
  const nativeConnect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (this instanceof ScriptProcessorNode && !(target instanceof AudioDestinationNode)) {
      window.audioLog.directToDestination = false;
    }
    return nativeConnect.call(this, target, ...rest);
  };
  const descriptor = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() { return descriptor.get.call(this); },
    set(handler) {
      if (!handler) { descriptor.set.call(this, handler); return; }
      const run = window.audioLog.contexts.length;
      const record = { run, left: [], right: [] };
      window.audioLog.outputs.push(record);
      descriptor.set.call(this, (event) => {
        handler(event);
        record.left.push(Array.from(event.outputBuffer.getChannelData(0)));
        record.right.push(Array.from(event.outputBuffer.getChannelData(1)));
      });
    },
  });
}

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: kWidth, height: kHeight });
  await page.evaluateOnNewDocument(recordAudio);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  page.ownUrl = pageUrl;
  watchRequests(page);
  await page.goto(pageUrl);
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  return page;
}

async function buttons(page) {
  return page.$$eval('#overlay:not([hidden]) #box button', (list) => list.map((b) => b.textContent));
}

async function click(page, label) {
  const handles = await page.$$('#overlay:not([hidden]) #box button');
  for (const handle of handles) {
    if ((await handle.evaluate((b) => b.textContent)) === label) return handle.click();
  }
  throw new Error(`no button "${label}" (have ${await buttons(page)})`);
}

async function waitForFrames(page, count) {
  await page.waitForFunction((n) => window.wobix.frames() >= n, kWait, count);
}

function capture(page, framesAhead) {
  return capturePicture(page, framesAhead, kWidth, kHeight);
}

function pixel(rgb, x, yFromTop) {
  const at = (yFromTop * kWidth + x) * 3;
  return [rgb[at], rgb[at + 1], rgb[at + 2]];
}

function renderNative(particle, photo, strip) {
  const out = path.join(folder, `native-${particle}.ppm`);
  childProcess.execFileSync(frameRenderer, ['--particle', `${particle}`, '--photo', `${photo}`, '--strip', `${strip}`,
                                            out]);
  return readPpm(out, kWidth, kHeight);
}

// The offline render as 16-bit stereo frames [left, right, left, ...].
function renderTune(seconds) {
  const out = path.join(folder, 'tune.wav');
  const tune = fs.readdirSync(dataDir).find((name) => /^102\./.test(name));
  childProcess.execFileSync(player, ['render', path.join(dataDir, tune), '-o', out, '--rate', '22050', '--seconds',
                                     `${seconds}`]);
  const wav = fs.readFileSync(out);
  const dataAt = wav.indexOf('data') + 8;
  return new Int16Array(wav.buffer.slice(wav.byteOffset + dataAt, wav.byteOffset + wav.length));
}

// What a run's page processor handed over, as 16-bit values, interleaved.
async function recorded(page, run) {
  const floats = await page.evaluate((wanted) => {
    const record = window.audioLog.outputs.find((r) => r.run === wanted);
    if (!record) return null;
    return { left: record.left.flat(), right: record.right.flat() };
  }, run);
  assert.ok(floats, `no sound recorded for run ${run}`);
  const samples = new Int16Array(floats.left.length * 2);
  for (let i = 0; i < floats.left.length; i++) {
    for (const [k, value] of [[0, floats.left[i]], [1, floats.right[i]]]) {
      const scaled = value * 32768;
      assert.ok(Number.isInteger(scaled), `sample ${i} is no 16-bit value (${value})`);
      samples[2 * i + k] = scaled;
    }
  }
  return samples;
}

async function recordedFrames(page, run) {
  return page.evaluate((wanted) => {
    const record = window.audioLog.outputs.find((r) => r.run === wanted);
    return record ? record.left.reduce((n, block) => n + block.length, 0) : 0;
  }, run);
}

// A copy of the page next to it with its data block changed through the
// shared codec: transform gets and returns the resources as {id, bytes}
// entries (or a string: the new text of the data element).
async function repackPage(name, transform) {
  const codec = await codecLoaded;
  const html = fs.readFileSync(pagePath, 'utf8');
  const entries = await codec.decodeDataBlock(codec.pageDataText(html));
  let packed = transform(entries);
  if (typeof packed !== 'string') packed = await codec.encodeDataBlock(packed);
  const file = path.join(folder, 'page', name);
  fs.writeFileSync(file, codec.replacePageDataText(html, packed));
  return file;
}

const codec = () => codecLoaded;

// The data element's text of the page's resources after transform.
async function repackText(c, transform) {
  const entries = await c.decodeDataBlock(c.pageDataText(fs.readFileSync(pagePath, 'utf8')));
  return c.encodeDataBlock(transform(entries));
}

async function openCopy(file) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(recordAudio);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  page.ownUrl = 'file://' + file;
  watchRequests(page);
  await page.goto(page.ownUrl);
  return page;
}

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-web-'));
  const alone = path.join(folder, 'page');
  fs.mkdirSync(alone);
  fs.copyFileSync(pagePath, path.join(alone, 'greeting.html'));
  pageUrl = 'file://' + path.join(alone, 'greeting.html');
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('the question, its buttons and the title', async () => {
  const page = await openPage();
  assert.equal(await page.$eval('#caption', (e) => e.textContent), 'Do you want...');
  assert.equal(await page.$eval('#text', (e) => e.textContent), 'Fullscreen?');
  assert.deepEqual(await buttons(page), ['Yes', 'No', 'Cancel']);
  const titleFile = path.join(dataDir, '140.txt');
  const wanted = fs.existsSync(titleFile) && fs.readFileSync(titleFile, 'utf8') !== '' ?
    fs.readFileSync(titleFile, 'utf8') : kDefaultTitle;
  assert.equal(await page.title(), wanted);
  assert.equal(await page.$eval('meta[name=generator]', (e) => e.content), `wobix ${kVersion}`);
  assert.equal(await page.$eval('#version', (e) => e.hidden), true, 'the question shows no version');
  assert.equal(await page.$('canvas:not([hidden])'), null, 'nothing is shown before the answer');
  const size = fs.statSync(pagePath).size;
  assert.ok(size <= 3 * 1024 * 1024, `the page is ${size} bytes; at most 3 MB`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('No: the loading bar, then scene frames as the native renderer draws them, and the tune', async (t) => {
  const page = await openPage();
  await page.evaluate((clock) => {
    window.wobix.setClock(clock);
    // Two loading frames: after step 5 and after step 15 of 22.
    window.early = window.wobix.capture(5);
    window.later = window.wobix.capture(15);
  }, kFrozenClock);
  await click(page, 'No');
  assert.equal(await page.$eval('#overlay', (e) => e.hidden), true);
  for (const [name, step] of [['early', 5], ['later', 15]]) {
    const shot = await page.evaluate(async (which) => Array.from((await window[which]).pixels), name);
    const at = (x, yUp) => shot.slice((yUp * kWidth + x) * 4, (yUp * kWidth + x) * 4 + 3);
    const end = step / kLoadingFrames * 700 + 50;
    assert.deepEqual(at(60, 240), [255, 255, 255], `${name}: the progress part is white`);
    assert.deepEqual(at(Math.floor(end) - 2, 240), [255, 255, 255], `${name}: white up to ${end}`);
    const grey = at(Math.ceil(end) + 2, 240);
    assert.ok(grey.every((v) => v >= 126 && v <= 129), `${name}: grey track after ${end}: ${grey}`);
    assert.deepEqual(at(740, 240), grey, `${name}: the track runs to 750`);
    assert.deepEqual(at(760, 240), [0, 0, 0], `${name}: black right of the bar`);
    assert.deepEqual(at(400, 260), [0, 0, 0], `${name}: black above the bar`);
    assert.deepEqual(at(400, 220), [0, 0, 0], `${name}: black below the bar`);
  }
  await waitForFrames(page, kLoadingFrames + 2);  // the frame loop runs

  // Scene frames at fixed clock readings: the loop's clocks started at
  // kFrozenClock, so particle and photo time are t and strip time t - 3000.
  for (const moment of [4500, 7000]) {
    await page.evaluate((clock) => window.wobix.setClock(clock), kFrozenClock + moment);
    const web = await capture(page, 0);
    const native = renderNative(moment, moment, moment - 3000);
    const { mean, farShare } = compare(web, native);
    t.diagnostic(`t=${moment}: mean difference ${mean.toFixed(3)}, ${(farShare * 100).toFixed(3)} % of pixels far off`);
    assert.ok(mean < 1.0 && farShare < 0.002,
              `t=${moment}: the page's frame differs from the native one (mean ${mean.toFixed(2)}, ` +
              `${(farShare * 100).toFixed(2)} % of pixels far off)`);
    // The photo is in its place: its centre is not the background's colour.
    assert.notDeepEqual(pixel(web, 600, 200), pixel(renderNative(moment, 0, moment - 3000), 600, 200));
  }
  await page.evaluate(() => window.wobix.setClock(null));

  // Sound: a few seconds of what the page handed to the destination.
  await page.waitForFunction(() => {
    const record = window.audioLog.outputs.find((r) => r.run === 1);
    return record && record.left.reduce((n, block) => n + block.length, 0) > 2 * 22050;
  }, kWait);
  const context = await page.evaluate(() => {
    const c = window.audioLog.contexts[0];
    return { rate: c.sampleRate, state: c.state, direct: window.audioLog.directToDestination };
  });
  assert.deepEqual(context, { rate: 22050, state: 'running', direct: true });
  // A hidden tab (the browser then draws nothing and runs timers only once a
  // second) plays on: the audio callback refills the ring by itself.
  const before = await recordedFrames(page, 1);
  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  const framesBefore = await page.evaluate(() => window.wobix.frames());
  await new Promise((resolve) => setTimeout(resolve, 10000));
  const framesHidden = await page.evaluate(() => window.wobix.frames()) - framesBefore;
  const during = await recordedFrames(page, 1) - before;
  await page.bringToFront();
  await other.close();
  t.diagnostic(`hidden for 10 s: ${during} frames of sound handed over, ${framesHidden} pictures drawn`);
  assert.ok(during >= 8 * 22050, `the hidden tab played on (${during} frames in 10 s)`);

  const played = await recorded(page, 1);
  const render = renderTune(30);
  const start = firstSound(played);
  const renderStart = firstSound(render);
  assert.ok(start >= 0 && renderStart >= 0, 'both have sound');
  const length = Math.min(played.length - start, render.length - renderStart);
  assert.ok(length >= 2 * 22050 * 12, `at least twelve seconds of sound (${length / 2} frames)`);
  let mismatch = -1;
  for (let i = 0; i < length; i++) {
    if (played[start + i] !== render[renderStart + i]) { mismatch = i; break; }
  }
  assert.equal(mismatch, -1, `the page's sound differs from the render at frame ${mismatch / 2}`);

  // Escape: the sound stops at once and the end card offers "Play again".
  await page.keyboard.press('Escape');
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.deepEqual(await buttons(page), ['Play again']);
  assert.deepEqual(await page.$eval('#version', (e) => [e.hidden, e.textContent]), [false, `wobix ${kVersion}`],
                   'the end card shows the version');
  assert.equal(await page.evaluate(() => window.audioLog.contexts[0].state), 'closed');
  assert.equal(await page.$('canvas'), null);
  assert.equal(await page.evaluate(() => window.wobix.running()), false);

  // "Play again" starts over, without the question, with the tune from its start.
  await click(page, 'Play again');
  await page.waitForFunction(() => window.wobix.running() && document.querySelector('canvas'), kWait);
  await page.waitForFunction(() => {
    const record = window.audioLog.outputs.find((r) => r.run === 2);
    return record && record.left.reduce((n, block) => n + block.length, 0) > 22050;
  }, kWait);
  assert.equal(await page.$eval('#overlay', (e) => e.hidden), true);
  const again = await recorded(page, 2);
  const againStart = firstSound(again);
  for (let i = 0; i < 2 * 22050 && againStart + i < again.length; i++) {
    assert.equal(again[againStart + i], render[renderStart + i], `the second run's sound at value ${i}`);
  }
  await page.keyboard.press('F12');
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.deepEqual(await buttons(page), ['Play again']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Yes: full screen, and Escape ends it', async () => {
  const page = await openPage();
  await click(page, 'Yes');
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage', kWait);
  await waitForFrames(page, kLoadingFrames + 2);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.deepEqual(await buttons(page), ['Play again']);
  await page.waitForFunction(() => !document.fullscreenElement, kWait);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Return answers Yes', async () => {
  const page = await openPage();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null && window.wobix.frames() > 0, kWait);
  await page.close();
});

test('Cancel: nothing starts; a line and a button to play after all', async () => {
  const page = await openPage();
  await click(page, 'Cancel');
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.deepEqual(await buttons(page), ['Play the greeting']);
  assert.match(await page.$eval('#text', (e) => e.textContent), /Not now/);
  assert.equal(await page.evaluate(() => window.audioLog.contexts.length), 0, 'no sound was started');
  assert.equal(await page.$('canvas'), null);
  await page.setViewport({ width: 360, height: 640 });  // a phone held upright
  await click(page, 'Play the greeting');
  await waitForFrames(page, kLoadingFrames + 1);
  const box = await page.$eval('canvas', (c) => {
    const r = c.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  });
  assert.deepEqual(box, [0, (640 - 270) / 2, 360, 270], 'the canvas fills the width at 4:3, centred');
  assert.equal(await page.evaluate(() => document.fullscreenElement), null, 'it plays inside the page');
  assert.equal(await page.evaluate(() => window.audioLog.contexts[0].state), 'running');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Without WebGL the page says so', async () => {
  const plain = await launchBrowser({ webgl: false, args: ['--disable-3d-apis'] });
  try {
    const page = await plain.newPage();
    await page.goto(pageUrl);
    await page.waitForSelector('#overlay:not([hidden])', kWait);
    assert.match(await page.$eval('#text', (e) => e.textContent), /needs WebGL/);
    assert.deepEqual(await buttons(page), []);
    assert.equal(await page.$('canvas'), null);
  } finally {
    await plain.close();
  }
});

// The same page with a window title (resource 140) put into its data, as
// make-greeting --web does: the title is shown as text, never as HTML.
test('The title from resource 140, as text', async () => {
  const title = '<img src=x onerror="window.injected=1"> Zelmor & Gulve \u{1F382}';
  const titled = await repackPage('titled.html', (entries) => {
    const kept = entries.filter((entry) => entry.id !== 140);
    kept.push({ id: 140, bytes: new TextEncoder().encode(title) });
    return kept;
  });

  const page = await openCopy(titled);
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.equal(await page.title(), title);
  await click(page, 'No');
  await waitForFrames(page, kLoadingFrames + 1);
  assert.equal(await page.title(), title, 'the window keeps the title');
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.equal(await page.$('img'), null);
  await page.close();
});

// Pictures missing from the data: the start-up's one box, captioned "Damn",
// names the resource; then the end card. Damaged data: one line, no program.
test('Missing or damaged data: one clear message', async () => {
  const noBackground = await repackPage('no-background.html', (entries) => entries.filter((entry) => entry.id !== 107));
  let page = await openCopy(noBackground);
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  await click(page, 'No');
  await page.waitForFunction(() => document.querySelector('#caption').textContent === 'Damn', kWait);
  assert.match(await page.$eval('#text', (e) => e.textContent), /resource 107 \(background\) is missing/);
  assert.deepEqual(await buttons(page), ['OK']);
  await click(page, 'OK');
  await page.waitForFunction(() => document.querySelector('#text').textContent === 'The end.', kWait);
  assert.deepEqual(await buttons(page), ['Play again']);
  assert.deepEqual(page.errors, []);
  await page.close();

  // Damaged data: the reader's one sentence after "damaged", no program.
  const header = (count, id, size) => {
    const bytes = Buffer.alloc(16);
    bytes.write('WBXD', 0, 'latin1');
    bytes.writeUInt32LE(count, 4);
    bytes.writeUInt32LE(id, 8);
    bytes.writeUInt32LE(size, 12);
    return bytes;
  };
  const gzip = (bytes) => require('node:zlib').gzipSync(bytes).toString('base64');
  const damaged = [
    ['not-base64.html', '%%%', 'the data block is not base64 text'],
    ['not-gzip.html', Buffer.from('plain').toString('base64'), 'the data block\'s gzip stream is cut short or damaged'],
    ['lying.html', gzip(Buffer.concat([header(1, 107, 0x7FFFFFF0), Buffer.alloc(64)])), 'the data block is cut short'],
    ['twice.html', gzip(Buffer.concat([header(2, 140, 1), Buffer.from([140, 0, 0, 0, 1, 0, 0, 0]), Buffer.from('AB')])),
     'the data block holds resource 140 twice'],
  ];
  // Resources the greeting's rule refuses (greeting_data.h: CheckGreetingResource),
  // as make-greeting --from-page and the maker refuse them.
  const replaced = (id, bytes) => (entries) => entries.map((entry) => (entry.id === id ? { id, bytes } : entry));
  const refused = [
    ['title-control.html', replaced(140, Buffer.from('Mia\x07turns 7')), 'the title holds the control character U+0007'],
    ['title-long.html', replaced(140, Buffer.alloc(5000, 'a')), 'the title is 5000 bytes long, at most 200 fit'],
    ['title-utf8.html', replaced(140, Buffer.from([0x4d, 0xc3, 0x28])), 'the title is not valid UTF-8'],
    ['tune-18mib.html', replaced(102, Buffer.alloc(18 << 20, 1)),
     'resource 102 (the tune) is 18874368 bytes, more than 16777216'],
    ['background-large.html', replaced(107, Buffer.alloc(1440045)),
     'resource 107 (the background) is 1440045 bytes, more than 1440044'],
  ];
  for (const [name, transform, sentence] of refused) {
    damaged.push([name, await codec().then((c) => repackText(c, transform)), sentence]);
  }
  for (const [name, text, sentence] of damaged) {
    page = await openCopy(await repackPage(name, () => text));
    await page.waitForSelector('#overlay:not([hidden])', kWait);
    assert.equal(await page.$eval('#text', (e) => e.textContent), `The greeting\u2019s data is damaged: ${sentence}`,
                 name);
    assert.equal(await page.$('canvas'), null, name);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});

// A gzip bomb (2 GiB of zeros, a 2.8 MB page): refused with its sentence,
// the renderer holding little more than for a page of the same size refused
// before unpacking (its base64 broken): the reader stops at the limit.
test('A gzip bomb is refused early, costing little memory', async () => {
  const bomb = await gzipBombText(2);
  const refusal = async (page) => {
    await page.waitForSelector('#overlay:not([hidden])', kWait);
    return page.$eval('#text', (e) => e.textContent);
  };
  const bombPage = await repackPage('bomb.html', () => bomb);
  const samePage = await repackPage('bomb-not-base64.html', () => '%' + bomb.slice(1));
  const unpacked = await inOwnRenderer(browser, 'file://' + bombPage, refusal);
  const plain = await inOwnRenderer(browser, 'file://' + samePage, refusal);
  assert.equal(unpacked.result, 'The greeting\u2019s data is damaged: the data block unpacks to more than 25165824 bytes');
  assert.equal(plain.result, 'The greeting\u2019s data is damaged: the data block is not base64 text');
  assert.deepEqual(unpacked.errors, []);
  const more = (unpacked.peak - plain.peak) / 1e6;
  console.log(`# gzip bomb page (${(fs.statSync(bombPage).size / 1e6).toFixed(1)} MB): refused after ` +
              `${unpacked.milliseconds.toFixed(0)} ms, renderer peak ${(unpacked.peak / 1e6).toFixed(0)} MB, ` +
              `${more.toFixed(0)} MB more than the same page refused unread`);
  assert.ok(plain.peak > 0 && unpacked.peak > 0, 'the renderers\' memory was read');
  assert.ok(more < 64, `the bomb cost ${more.toFixed(0)} MB more`);
});

test('Escape on the question cancels', async () => {
  const page = await openPage();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelector('#text').textContent.includes('Not now'), kWait);
  await page.close();
});

// Last: every page opened above asked for nothing but itself.
test('No request but the page itself', () => {
  assert.deepEqual(foreignRequests, []);
});

// The maker's live preview in headless Chromium: the greeting page runs in a
// sandboxed frame (an opaque origin that cannot reach the maker) and never
// starts over. Each change (a photo, a line, the title, the background, the
// tune) reaches the running greeting: with the preview's clock held still,
// the frame after the change differs from the frame before it exactly where
// the change shows, no loading bar ever shows again, and the sound that
// played across the picture changes is the built-in tune's without a break
// (sample for sample wobix-xm render's), until the new tune starts from its
// beginning. A refused file changes no pixel. Pause stops the picture and
// the sound, Mute the sound; both are buttons with aria-pressed. Where the
// browser starts sound only after a click, the first click starts it.
//
//   node tests/web/preview_test.js MAKER_HTML WOBIX_XM DATA_DIR
//
// Waits on conditions only (the maker's test hook window.maker, frames drawn
// in the preview, sound recorded).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, capturePicture, watchPage, firstSound, run, recordAudioOutputs } = require('./support.js');

const [makerPath, player, dataDir] = process.argv.slice(2);
if (!makerPath || !player || !dataDir) {
  console.error('usage: preview_test.js MAKER_HTML WOBIX_XM DATA_DIR');
  process.exit(2);
}

const kWidth = 800, kHeight = 600;
const kWait = { timeout: 120000, polling: 50 };
const kHeldClock = 500000;

let browser;
let folder;

// wobix-xm render's first seconds of a tune at 22050 Hz, as 16-bit samples.
function rendered(tune, seconds) {
  const wav = path.join(folder, `${path.basename(tune)}.wav`);
  run(player, ['render', tune, '-o', wav, '--rate', '22050', '--seconds', `${seconds}`, '--force']);
  const bytes = fs.readFileSync(wav);
  const dataAt = bytes.indexOf('data') + 8;
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset + dataAt, bytes.byteOffset + bytes.length));
}

// The preview's recorded sound so far as 16-bit samples (every frame played).
async function played(frame) {
  const floats = await frame.evaluate(() => {
    const record = window.audioLog.outputs[0];
    return record ? { left: record.left.flat(), right: record.right.flat() } : { left: [], right: [] };
  });
  const samples = new Int16Array(floats.left.length * 2);
  floats.left.forEach((value, i) => {
    samples[2 * i] = value * 32768;
    samples[2 * i + 1] = floats.right[i] * 32768;
  });
  return samples;
}

async function recordedFrames(frame) {
  return frame.evaluate(() => {
    const record = window.audioLog.outputs[0];
    return record ? record.left.reduce((n, block) => n + block.length, 0) : 0;
  });
}

// Where `wanted` (at least `length` samples of it) first appears in
// `samples` from `from` on, or -1.
function find(samples, wanted, from, length) {
  for (let at = from; at + length <= samples.length; at += 2) {
    let i = 0;
    while (i < length && samples[at + i] === wanted[i]) i++;
    if (i === length) return at;
  }
  return -1;
}

function makeFixtures() {
  const dir = path.join(folder, 'fixtures');
  fs.mkdirSync(dir);
  const at = (name) => path.join(dir, name);
  run('convert', ['-size', '320x240', 'xc:#20c020', at('green.png')]);
  run('convert', ['-size', '800x600', 'xc:#d0a010', at('amber.png')]);
  fs.writeFileSync(at('notes.jpg'), 'these are my notes, not a picture\n');
  // A tune of one's own: the built-in module at another tempo, so its sound differs from the start.
  const tune = Buffer.from(fs.readFileSync(path.join(dataDir, '102.xm')));
  tune.writeUInt16LE(150, 78);
  fs.writeFileSync(at('own.xm'), tune);
  return { at };
}

async function openMaker() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.evaluateOnNewDocument(recordAudioOutputs);
  watchPage(page);
  await page.goto(url.pathToFileURL(makerPath).href);
  await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
  await previewed(page);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  assert.ok(frame, 'the preview frame');
  return { page, frame };
}

async function previewed(page) {
  await page.waitForFunction(() => window.maker.changes > 0 &&
                                   window.maker.shownChange === window.maker.changes, kWait);
}

async function fileInput(page, label) {
  const handle = await page.evaluateHandle((text) => {
    const match = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === text);
    return match ? document.getElementById(match.htmlFor) : null;
  }, label);
  const element = handle.asElement();
  assert.ok(element, `no file input labelled "${label}"`);
  return element;
}

async function setText(page, id, text) {
  await page.$eval(`#${id}`, (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

function capture(frame, framesAhead) {
  return capturePicture(frame, framesAhead, kWidth, kHeight);
}

function pixel(shot, x, y) {
  const at = (y * kWidth + x) * 3;
  return [shot[at], shot[at + 1], shot[at + 2]];
}

// The mean difference of two pictures inside a box {x, y, width, height} (from the top left).
function boxDifference(a, b, box) {
  let sum = 0;
  for (let y = box.y; y < box.y + box.height; y++) {
    for (let x = box.x; x < box.x + box.width; x++) {
      const at = (y * kWidth + x) * 3;
      for (let k = 0; k < 3; k++) sum += Math.abs(a[at + k] - b[at + k]);
    }
  }
  return sum / (box.width * box.height * 3);
}

// The loading bar: a white and grey bar across the middle of a black picture.
function showsLoadingBar(shot) {
  const isGrey = ([r, g, b]) => r === g && g === b;
  const black = [[5, 5], [400, 100], [795, 595], [400, 500]].every(([x, y]) => pixel(shot, x, y).every((v) => v === 0));
  const bar = [60, 200, 400, 740].every((x) => isGrey(pixel(shot, x, 360)) && pixel(shot, x, 360)[0] >= 120);
  return black && bar;
}

// Boxes of the picture (from the top left) where each part of the scene shows.
const kPhotoBox = { x: 560, y: 160, width: 80, height: 80 };   // the photo's middle
const kStripBox = { x: 0, y: 540, width: 800, height: 60 };    // the strips along the bottom
const kCornerBox = { x: 0, y: 0, width: 60, height: 60 };      // background only (no photo, no strip)

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-preview-'));
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('the preview is a sandboxed frame with an opaque origin that cannot reach the maker', async () => {
  const { page, frame } = await openMaker();
  assert.equal(await page.$eval('#preview', (element) => element.getAttribute('sandbox')), 'allow-scripts');
  assert.equal(await frame.evaluate(() => window.origin), 'null');
  assert.equal(await frame.evaluate(() => {
    try {
      return parent.document ? 'reached the maker' : 'no document';
    } catch (error) {
      return error.name;
    }
  }), 'SecurityError');
  await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 30, kWait);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('every change reaches the running greeting at once: no start over, no loading bar, the music plays on', async (t) => {
  const fixtures = makeFixtures();
  const { page, frame } = await openMaker();
  await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 5, kWait);
  const startFrames = await frame.evaluate(() => window.wobix.frames());
  await frame.evaluate((clock) => window.wobix.setClock(clock), kHeldClock);
  const titleNow = () => page.$eval('#preview-title', (element) => element.textContent);

  const cases = [
    { name: 'a photo', act: () => fileInput(page, 'Photos').then((input) => input.uploadFile(fixtures.at('green.png'))),
      box: kPhotoBox, shows: (shot) => { const [r, g, b] = pixel(shot, 600, 200); return g > 150 && r < 90 && b < 90; } },
    { name: 'a line', act: () => setText(page, 'lines', 'A line typed just now'), box: kStripBox },
    { name: 'the background', act: () => fileInput(page, 'Background').then((input) => input.uploadFile(fixtures.at('amber.png'))),
      box: kCornerBox, shows: (shot) => { const [r, g, b] = pixel(shot, 20, 20); return r > 150 && r > b + 80; } },
    { name: 'the title', act: () => setText(page, 'title', 'A title typed just now'), box: null,
      caption: 'A title typed just now' },
  ];
  for (const row of cases) {
    const before = await capture(frame, 1);
    const change = await page.evaluate(() => window.maker.changes);
    await row.act();
    await page.waitForFunction((n) => window.maker.changes > n && window.maker.shownChange === window.maker.changes,
                               kWait, change);
    const after = await capture(frame, 1);
    assert.ok(!showsLoadingBar(after), `${row.name}: no loading bar`);
    if (row.box) {
      const inside = boxDifference(before, after, row.box);
      t.diagnostic(`${row.name}: mean difference ${inside.toFixed(1)} where it shows`);
      assert.ok(inside > 8, `${row.name}: the picture changed where it shows (mean difference ${inside.toFixed(2)})`);
    }
    if (row.shows) assert.ok(row.shows(after), `${row.name}: it shows`);
    if (row.caption) {
      assert.equal(await titleNow(), row.caption, `${row.name}: the preview's title bar`);
      assert.equal(await frame.evaluate(() => document.title), row.caption, `${row.name}: the greeting's own title`);
      assert.equal(boxDifference(before, after, { x: 0, y: 0, width: kWidth, height: kHeight }), 0,
                   `${row.name}: the picture stays as it was`);
    }
    assert.equal(await frame.evaluate(() => window.wobix.preview().starts), 1, `${row.name}: the greeting did not start over`);
  }
  // A file refused changes no pixel.
  {
    const before = await capture(frame, 1);
    await (await fileInput(page, 'Photos')).uploadFile(fixtures.at('notes.jpg'));
    await page.waitForFunction(() => document.getElementById('photos-alert').textContent !== '', kWait);
    const after = await capture(frame, 2);
    assert.equal(boxDifference(before, after, { x: 0, y: 0, width: kWidth, height: kHeight }), 0,
                 'a refused file changes nothing in the preview');
  }
  assert.ok(await frame.evaluate(() => window.wobix.frames()) > startFrames, 'the same program drew on');

  // The sound so far: the built-in tune without a break across every change.
  await frame.waitForFunction(() => {
    const record = window.audioLog.outputs[0];
    return record && record.left.reduce((n, block) => n + block.length, 0) > 3 * 22050;
  }, kWait);
  const builtIn = rendered(path.join(dataDir, '102.xm'), 60);
  let sound = await played(frame);
  const start = firstSound(sound), builtInStart = firstSound(builtIn);
  assert.ok(start >= 0 && builtInStart >= 0, 'both have sound');
  const length = Math.min(sound.length - start, builtIn.length - builtInStart);
  let mismatch = -1;
  for (let i = 0; i < length && mismatch < 0; i++) if (sound[start + i] !== builtIn[builtInStart + i]) mismatch = i;
  assert.equal(mismatch, -1, `the music jumped at frame ${mismatch / 2} of ${length / 2}`);
  t.diagnostic(`the built-in tune played on for ${(length / 2 / 22050).toFixed(1)} s across the picture changes`);

  // The tune: the new one starts from its beginning.
  const heard = await recordedFrames(frame);
  await (await fileInput(page, 'Tune')).uploadFile(fixtures.at('own.xm'));
  await previewed(page);
  await frame.waitForFunction((n) => window.audioLog.outputs[0].left.reduce((m, block) => m + block.length, 0) > n + 3 * 22050,
                              kWait, heard);
  sound = await played(frame);
  const own = rendered(fixtures.at('own.xm'), 10);
  const ownStart = firstSound(own);
  const found = find(sound, own.subarray(ownStart), 2 * heard, 2 * 22050);
  assert.ok(found >= 0, 'the new tune plays from its start after the change');
  assert.equal(await frame.evaluate(() => window.wobix.preview().starts), 1, 'the tune changed without a start over');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Pause stops the picture and the sound, Mute the sound; a change shows while paused', async () => {
  const { page, frame } = await openMaker();
  await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 5, kWait);
  const pause = (await page.$$('aria/Pause the preview'))[0];
  const mute = (await page.$$('aria/Mute the preview'))[0];
  assert.ok(pause && mute, 'the preview has its Pause and Mute buttons');
  assert.equal(await pause.evaluate((element) => element.getAttribute('aria-pressed')), 'false');

  await pause.click();
  assert.equal(await pause.evaluate((element) => element.getAttribute('aria-pressed')), 'true');
  await frame.waitForFunction(() => window.wobix.preview().paused && window.wobix.preview().sound === 'suspended', kWait);
  // Ten of the browser's animation frames later the preview has drawn none.
  const frames = await frame.evaluate(() => window.wobix.frames());
  await frame.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const next = () => (++n >= 10 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }));
  assert.ok(await frame.evaluate(() => window.wobix.frames()) <= frames + 1, 'no frames while paused');
  // A change still shows (one frame), and the preview stays paused.
  await setText(page, 'title', 'Changed while paused');
  await previewed(page);
  assert.equal(await page.$eval('#preview-title', (element) => element.textContent), 'Changed while paused');
  assert.ok(await frame.evaluate(() => window.wobix.preview().paused));

  await pause.click();
  assert.equal(await pause.evaluate((element) => element.getAttribute('aria-pressed')), 'false');
  await frame.waitForFunction((n) => window.wobix.frames() > n + 5 && window.wobix.preview().sound === 'running',
                              kWait, frames);

  await mute.click();
  assert.equal(await mute.evaluate((element) => element.getAttribute('aria-pressed')), 'true');
  await frame.waitForFunction(() => window.wobix.preview().gain === 0, kWait);
  await mute.click();
  assert.equal(await mute.evaluate((element) => element.getAttribute('aria-pressed')), 'false');
  await frame.waitForFunction(() => window.wobix.preview().gain === 1, kWait);
  assert.equal(await frame.evaluate(() => window.wobix.preview().starts), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in a browser that waits for a click before sound, the first click starts it without a start over', async () => {
  const strict = await launchBrowser();  // the browser's own autoplay rule
  try {
    const page = await strict.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    watchPage(page);
    await page.goto(url.pathToFileURL(makerPath).href);
    await page.waitForFunction(() => window.maker && window.maker.ready && window.maker.changes > 0 &&
                                     window.maker.shownChange === window.maker.changes, kWait);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 5, kWait);
    assert.equal(await frame.evaluate(() => window.wobix.preview().sound), 'suspended', 'no sound before a click');
    await page.mouse.click(5, 5);
    await frame.waitForFunction(() => window.wobix.preview().sound === 'running', kWait);
    assert.equal(await frame.evaluate(() => window.wobix.preview().starts), 1);
    assert.deepEqual(page.errors, []);
  } finally {
    await strict.close();
  }
});

// The greeting maker page as a person uses it: maker.html opened as file://
// in headless Chromium, its controls found by their accessible names, files
// given to its pickers. Two photos (a JPEG stored on its side with an EXIF
// note to turn it, and a PNG), three lines with an emoji and an Arabic line,
// a title and a tune of one's own; the preview shows the photo; Save gives
// a greeting page, which alone in an empty folder asks its question, then
// plays the scene as the native renderer draws that data and the sound
// wobix-xm renders of that tune. Bad input gets its sentence and changes
// nothing; no request leaves the machine; a saved page opened back in the
// maker, one line changed, saved again.
//
//   node tests/web/maker_test.js MAKER_HTML FRAME_RENDERER WOBIX_XM DATA_DIR VERSION_FILE
//
// Waits on conditions only (the page's test hook window.maker, frames drawn,
// downloads finished, sound recorded).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, readPpm, compare, capturePicture, watchPage, firstSound, gzipBombText, inOwnRenderer } =
  require('./support.js');

const [makerPath, frameRenderer, player, dataDir, versionFile] = process.argv.slice(2);
if (!makerPath || !frameRenderer || !player || !dataDir || !versionFile) {
  console.error('usage: maker_test.js MAKER_HTML FRAME_RENDERER WOBIX_XM DATA_DIR VERSION_FILE');
  process.exit(2);
}

const kWidth = 800, kHeight = 600;
const kWait = { timeout: 120000, polling: 50 };
const kFrozenClock = 100000;
const kTitle = 'Mia turns 7 🎈';
const kLines = ['Happy birthday, Mia! 🎂', 'عيد ميلاد سعيد', 'Seven candles, one wish'];
// The strips line 2 of three lands in (ids by slot: 135, 126, 127, ...; slots 2, 5 and 8).
const kLineTwoStrips = [126, 129, 132];

let browser;
let folder;
let fixtures;
let dataBlock;       // greeting/data_block.js
let savedPage;       // the first page saved
let savedEntries;

// Records what each ScriptProcessorNode hands to the destination (as the
// greeting page's own test does).
function recordAudio() {
  window.audioLog = { contexts: [], outputs: [] };
  const NativeContext = window.AudioContext;
  window.AudioContext = function (options) {
    const context = new NativeContext(options);
    window.audioLog.contexts.push(context);
    return context;
  };
  window.AudioContext.prototype = NativeContext.prototype;
  const descriptor = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() { return descriptor.get.call(this); },
    set(handler) {
      if (!handler) { descriptor.set.call(this, handler); return; }
      const record = { run: window.audioLog.contexts.length, left: [], right: [] };
      window.audioLog.outputs.push(record);
      descriptor.set.call(this, (event) => {
        handler(event);
        record.left.push(Array.from(event.outputBuffer.getChannelData(0)));
        record.right.push(Array.from(event.outputBuffer.getChannelData(1)));
      });
    },
  });
}

function run(program, args) {
  return childProcess.execFileSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
}

// The pictures, tunes and pages a person brings, good and bad.
function makeFixtures() {
  const dir = path.join(folder, 'fixtures');
  fs.mkdirSync(dir);
  const at = (name) => path.join(dir, name);
  // Upright: red above blue, 1500 x 2000 (large enough that the maker
  // decodes it at a fraction of its size); stored turned a quarter to the
  // left (2000 x 1500) with the EXIF note "turn right" (orientation 6).
  run('convert', ['-size', '1500x1000', 'xc:#e02020', '-size', '1500x1000', 'xc:#2040e0', '-append', '-rotate', '-90',
                  '-quality', '95', at('PXL_side.jpg')]);
  run('exiftool', ['-q', '-overwrite_original', '-Orientation=6', '-n', at('PXL_side.jpg')]);
  run('convert', ['-size', '320x240', 'xc:#20c020', at('green.png')]);
  fs.writeFileSync(at('notes.jpg'), 'these are my notes, not a picture\n');
  fs.writeFileSync(at('broken.png'), fs.readFileSync(at('green.png')).subarray(0, 60));
  // A tune of one's own: the built-in module renamed and at another tempo.
  const tune = Buffer.from(fs.readFileSync(path.join(dataDir, '102.xm')));
  tune.fill(0x20, 17, 37);
  tune.write('maker test tune', 17, 'latin1');
  assert.equal(tune.readUInt16LE(78), 125, 'the built-in tune runs at 125 BPM');
  tune.writeUInt16LE(140, 78);
  fs.writeFileSync(at('own.xm'), tune);
  fs.writeFileSync(at('cut.xm'), tune.subarray(0, Math.floor(tune.length * 0.6)));
  fs.writeFileSync(at('song.xm'), 'not a module at all\n');
  fs.writeFileSync(at('letter.html'), '<!doctype html><title>A letter</title><p>Dear Mia</p>\n');
  return { at };
}

async function openMaker() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  watchPage(page);
  await page.goto(url.pathToFileURL(makerPath).href);
  await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
  return page;
}

// Requests that would leave the page: anything but the page itself and the
// data and blob URLs it makes in memory.
function outgoing(page, own) {
  return page.requests.filter((address) => address !== own && !/^(data|blob|about):/.test(address));
}

// The accessible names of the page's controls, by role.
async function controls(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const found = [];
  const walk = (node) => {
    if (!node) return;
    found.push(`${node.role}:${node.name}`);
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  return found;
}

// A file input named by its label.
async function fileInput(page, label) {
  const handle = await page.evaluateHandle((text) => {
    const match = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === text);
    return match ? document.getElementById(match.htmlFor) : null;
  }, label);
  const element = handle.asElement();
  assert.ok(element, `no file input labelled "${label}"`);
  return element;
}

async function labelled(page, label) {
  const [handle] = await page.$$(`aria/${label}`);
  assert.ok(handle, `nothing named "${label}"`);
  return handle;
}

// Waits until the change made last is in the preview.
async function previewed(page) {
  await page.waitForFunction(() => window.maker.changes > 0 &&
                                   window.maker.shownChange === window.maker.changes, kWait);
}

async function setText(page, label, text) {
  const field = await labelled(page, label);
  await field.evaluate((element, value) => {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

async function alertText(page, id) {
  return page.$eval(`#${id}`, (element) => (element.getAttribute('role') === 'alert' ? element.textContent : null));
}

// Clicks Save and returns the downloaded page's path.
async function save(page, downloads) {
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
                                                      eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    let name = null;
    session.on('Browser.downloadWillBegin', (event) => { name = event.suggestedFilename; });
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') resolve(name);
      if (event.state === 'canceled') reject(new Error('the download was cancelled'));
    });
  });
  const saved = await page.evaluate(() => window.maker.saved);
  await (await labelled(page, 'Save greeting page')).click();
  const name = await done;
  await page.waitForFunction((n) => window.maker.saved > n, kWait, saved);
  await session.detach();
  return path.join(downloads, name);
}

async function pageEntries(file) {
  const html = fs.readFileSync(file, 'utf8');
  const text = dataBlock.pageDataText(html);
  assert.ok(text, `${file} has a data element`);
  return new Map((await dataBlock.decodeDataBlock(text)).map((entry) => [entry.id, Buffer.from(entry.bytes)]));
}

function writeDataFolder(entries, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const extension = (id) => (id === 102 ? 'xm' : id === 106 ? 'raw' : id === 140 ? 'txt' : 'tga');
  for (const [id, bytes] of entries) fs.writeFileSync(path.join(dir, `${id}.${extension(id)}`), bytes);
}

// A TGA's pixel (x, y from the top) as [r, g, b].
function tgaPixel(bytes, x, yFromTop) {
  const width = bytes.readUInt16LE(12), height = bytes.readUInt16LE(14);
  const at = 18 + ((height - 1 - yFromTop) * width + x) * 3;
  return [bytes[at + 2], bytes[at + 1], bytes[at]];
}

function near(rgb, wanted, tolerance) {
  return rgb.every((v, k) => Math.abs(v - wanted[k]) <= tolerance);
}

// RGB rows top first of a capture (RGBA rows bottom first) in a page or frame.
function capture(target, framesAhead) {
  return capturePicture(target, framesAhead, kWidth, kHeight);
}

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-maker-'));
  fixtures = makeFixtures();
  dataBlock = await import(url.pathToFileURL(path.join(__dirname, '..', '..', 'greeting', 'data_block.js')).href);
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('the maker opens on the built-in greeting, playing, its controls named by their labels', async () => {
  const size = fs.statSync(makerPath).size;
  assert.ok(size <= 6 * 1024 * 1024, `maker.html is ${size} bytes; at most 6 MB`);
  const page = await openMaker();
  const names = await controls(page);
  for (const wanted of ['textbox:Lines', 'textbox:Title', 'button:Save greeting page', 'button:Open a greeting page']) {
    assert.ok(names.includes(wanted), `${wanted} among ${names.join(', ')}`);
  }
  for (const label of ['Photos', 'Background', 'Tune']) {
    const input = await fileInput(page, label);
    assert.equal(await input.evaluate((element) => element.type), 'file', label);
  }
  await previewed(page);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  assert.ok(frame, 'the preview frame');
  await frame.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 30, kWait);
  // A change taken into the running preview leaves the keyboard in the
  // field the person is typing in.
  const title = await labelled(page, 'Title');
  await title.focus();
  await setText(page, 'Lines', 'The keyboard stays in the title');
  await previewed(page);
  const again = page.frames().find((f) => f !== page.mainFrame());
  await again.waitForFunction(() => window.wobix.running() && window.wobix.frames() > 30, kWait);
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id),
               await title.evaluate((element) => element.id), 'the keyboard stays in "Title"');
  const version = fs.readFileSync(versionFile, 'utf8').trim();
  assert.equal(await page.$eval('#version', (element) => element.textContent), version);
  assert.equal(await page.$eval('meta[name="generator"]', (element) => element.content), `wobix ${version}`);
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('photos, lines, title and tune change the preview; Save gives a page named after the title', async (t) => {
  const page = await openMaker();
  await previewed(page);
  await (await fileInput(page, 'Photos')).uploadFile(fixtures.at('PXL_side.jpg'), fixtures.at('green.png'));
  await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 2, kWait);
  await setText(page, 'Lines', kLines.join('\n'));
  await setText(page, 'Title', kTitle);
  await (await fileInput(page, 'Tune')).uploadFile(fixtures.at('own.xm'));
  await page.waitForFunction(() => /maker test tune/.test(document.getElementById('tune-info').textContent), kWait);
  // Its title and length, once through as wobix-xm plays it.
  const info = await page.$eval('#tune-info', (element) => element.textContent);
  const length = /^"maker test tune": (\d+):(\d\d) long, 4 channels\.$/.exec(info);
  assert.ok(length, info);
  const wav = path.join(folder, 'own-once.wav');
  run(player, ['render', fixtures.at('own.xm'), '-o', wav, '--rate', '22050']);
  const once = fs.readFileSync(wav);
  const seconds = (once.length - (once.indexOf('data') + 8)) / 4 / 22050;
  assert.equal(+length[1] * 60 + +length[2], Math.floor(seconds), `${info}: wobix-xm plays ${seconds} s`);
  await previewed(page);
  for (const id of ['photos-alert', 'lines-alert', 'title-alert', 'tune-alert']) {
    assert.equal(await alertText(page, id), '', id);
  }
  t.diagnostic(`change to preview: ${Math.round(await page.evaluate(() => window.maker.previewMilliseconds))} ms`);

  // The preview plays the photos: within a slideshow cycle its photo place
  // shows the green PNG.
  const frame = page.frames().find((f) => f !== page.mainFrame());
  let greenSeen = false;
  for (let tries = 0; tries < 300 && !greenSeen; tries++) {
    const shot = await capture(frame, 1);
    for (let y = 150; y <= 250 && !greenSeen; y += 10) {
      for (let x = 560; x <= 640 && !greenSeen; x += 10) {
        const at = (y * kWidth + x) * 3;
        const [r, g, b] = [shot[at], shot[at + 1], shot[at + 2]];
        greenSeen = g > 120 && g > r + 60 && g > b + 60;
      }
    }
    if (!greenSeen) await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.ok(greenSeen, 'the preview shows the green photo');

  savedPage = await save(page, path.join(folder, 'downloads'));
  assert.equal(path.basename(savedPage), 'Mia turns 7.html');
  const size = fs.statSync(savedPage).size;
  t.diagnostic(`saved page: ${size} bytes, in ${Math.round(await page.evaluate(() => window.maker.saveMilliseconds))} ms`);
  savedEntries = await pageEntries(savedPage);
  assert.equal(savedEntries.get(140).toString('utf8'), kTitle);
  assert.ok(savedEntries.get(102).equals(fs.readFileSync(fixtures.at('own.xm'))), 'the tune as given');
  // Slot 1 (121) holds the JPEG upright: red above blue; slot 2 (120) the PNG.
  assert.ok(near(tgaPixel(savedEntries.get(121), 128, 30), [0xe0, 0x20, 0x20], 40), 'red at the top of slot 1');
  assert.ok(near(tgaPixel(savedEntries.get(121), 128, 225), [0x20, 0x40, 0xe0], 40), 'blue at the bottom of slot 1');
  assert.ok(near(tgaPixel(savedEntries.get(120), 128, 128), [0x20, 0xc0, 0x20], 8), 'slot 2 is the PNG');
  // 1 2 1 2 1 2: slots 3 and 5 are the JPEG's, 4 and 6 the PNG's.
  assert.ok(near(tgaPixel(savedEntries.get(122), 128, 30), [0xe0, 0x20, 0x20], 40), 'slot 3 is the JPEG');
  assert.ok(near(tgaPixel(savedEntries.get(123), 128, 128), [0x20, 0xc0, 0x20], 8), 'slot 4 is the PNG');
  // Lines 1 2 3 1 2 3 ...: strips of the same line with the same room are alike,
  // and the Arabic line's strip has lettering.
  const strip = (id) => savedEntries.get(id).subarray(18 + (id === 131 ? 768 : 0));
  assert.ok(strip(126).some((v) => v > 128), 'the Arabic line is lettered');
  assert.ok(!strip(126).equals(strip(127)), 'lines 2 and 3 differ');
  // Everything else as built in.
  for (const id of [106, 107]) {
    assert.ok(savedEntries.get(id).equals(fs.readFileSync(path.join(dataDir, `${id}.${id === 106 ? 'raw' : 'tga'}`))), `${id}`);
  }
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the saved page alone: the question, the title, the scene with that data and the sound of that tune', async (t) => {
  assert.ok(savedPage, 'a page was saved');
  const alone = path.join(folder, 'alone');
  fs.mkdirSync(alone);
  const copy = path.join(alone, path.basename(savedPage));
  fs.copyFileSync(savedPage, copy);
  const data = path.join(folder, 'saved-data');
  writeDataFolder(savedEntries, data);

  const page = await browser.newPage();
  await page.setViewport({ width: kWidth, height: kHeight });
  await page.evaluateOnNewDocument(recordAudio);
  watchPage(page);
  await page.goto(url.pathToFileURL(copy).href);
  await page.waitForSelector('#overlay:not([hidden]) #box button', kWait);
  assert.equal(await page.$eval('#text', (element) => element.textContent), 'Fullscreen?');
  assert.equal(await page.title(), kTitle);
  await page.evaluate((clock) => window.wobix.setClock(clock), kFrozenClock);
  const no = (await page.$$('#overlay:not([hidden]) #box button'))[1];
  assert.equal(await no.evaluate((element) => element.textContent), 'No');
  await no.click();
  await page.waitForFunction(() => window.wobix.frames() >= 30, kWait);
  for (const moment of [4500, 7000]) {
    await page.evaluate((clock) => window.wobix.setClock(clock), kFrozenClock + moment);
    const web = await capture(page, 0);
    const out = path.join(folder, `native-${moment}.ppm`);
    run(frameRenderer, ['--data', data, '--particle', `${moment}`, '--photo', `${moment}`, '--strip',
                        `${moment - 3000}`, out]);
    const { mean, farShare } = compare(web, readPpm(out));
    t.diagnostic(`t=${moment}: mean difference ${mean.toFixed(3)}, ${(farShare * 100).toFixed(3)} % far off`);
    assert.ok(mean < 1.0 && farShare < 0.002, `t=${moment}: the saved page's frame differs from the native one`);
  }
  await page.evaluate(() => window.wobix.setClock(null));

  await page.waitForFunction(() => {
    const record = window.audioLog.outputs[0];
    return record && record.left.reduce((n, block) => n + block.length, 0) > 8 * 22050;
  }, kWait);
  const floats = await page.evaluate(() => {
    const record = window.audioLog.outputs[0];
    return { left: record.left.flat(), right: record.right.flat() };
  });
  const played = new Int16Array(floats.left.length * 2);
  floats.left.forEach((value, i) => {
    played[2 * i] = value * 32768;
    played[2 * i + 1] = floats.right[i] * 32768;
  });
  const wav = path.join(folder, 'own.wav');
  run(player, ['render', fixtures.at('own.xm'), '-o', wav, '--rate', '22050', '--seconds', '20']);
  const bytes = fs.readFileSync(wav);
  const dataAt = bytes.indexOf('data') + 8;
  const render = new Int16Array(bytes.buffer.slice(bytes.byteOffset + dataAt, bytes.byteOffset + bytes.length));
  const start = firstSound(played), renderStart = firstSound(render);
  assert.ok(start >= 0 && renderStart >= 0, 'both have sound');
  const length = Math.min(played.length - start, render.length - renderStart);
  assert.ok(length >= 2 * 22050 * 6, `at least six seconds of sound (${length / 2} frames)`);
  let mismatch = -1;
  for (let i = 0; i < length && mismatch < 0; i++) if (played[start + i] !== render[renderStart + i]) mismatch = i;
  assert.equal(mismatch, -1, `the saved page's sound differs from the render at frame ${mismatch / 2}`);
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Greeting pages the greeting's rule refuses (greeting_data.h:
// CheckGreetingResource), as the page and make-greeting --from-page do: the
// maker's own carried page with one resource replaced, in the fixtures.
async function refusedPages() {
  const html = fs.readFileSync(path.join(path.dirname(makerPath), 'wobix.html'), 'utf8');
  const entries = await dataBlock.decodeDataBlock(dataBlock.pageDataText(html));
  const pages = [
    ['title-control.html', 140, Buffer.from('Mia\x07turns 7'), 'the title holds the control character U\\+0007'],
    ['title-long.html', 140, Buffer.alloc(5000, 'a'), 'the title is 5000 bytes long, at most 200 fit'],
    ['title-utf8.html', 140, Buffer.from([0x4d, 0xc3, 0x28]), 'the title is not valid UTF-8'],
    ['tune-18mib.html', 102, Buffer.alloc(18 << 20, 1), 'resource 102 \\(the tune\\) is 18874368 bytes, more than 16777216'],
    ['photo-large.html', 120, Buffer.alloc(196653), 'resource 120 \\(a photo\\) is 196653 bytes, more than 196652'],
  ];
  const rows = [];
  for (const [name, id, bytes, sentence] of pages) {
    const text = await dataBlock.encodeDataBlock(entries.map((entry) => (entry.id === id ? { id, bytes } : entry)));
    fs.writeFileSync(fixtures.at(name), dataBlock.replacePageDataText(html, text));
    rows.push({ name: `a page with ${name.replace('.html', '')}`, open: name, alert: 'page-alert',
                sentence: new RegExp(`^${name.replace('.', '\\.')}: ${sentence}\\.$`) });
  }
  return rows;
}

test('bad input gets its sentence next to its control and leaves the greeting as it was', async () => {
  const refused = await refusedPages();
  const page = await openMaker();
  await previewed(page);
  await (await fileInput(page, 'Photos')).uploadFile(fixtures.at('green.png'));
  await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 1, kWait);
  await setText(page, 'Lines', 'One line');
  await previewed(page);
  // The first click on the page lets the preview's sound start (a browser
  // starts sound only after one); here, before the rows count changes.
  await page.mouse.click(5, 5);
  await previewed(page);
  const generation = await page.evaluate(() => window.maker.changes);
  const tuneInfo = await page.$eval('#tune-info', (element) => element.textContent);

  const cases = [
    { name: 'a file that is not a picture', control: 'Photos', file: 'notes.jpg', alert: 'photos-alert',
      sentence: /^notes\.jpg: not a picture \(JPEG, PNG, WebP, GIF or AVIF\)\.$/ },
    { name: 'a broken picture', control: 'Background', file: 'broken.png', alert: 'background-alert',
      sentence: /^broken\.png: the picture is damaged or in a form this browser cannot decode\.$/ },
    { name: 'seven photos', control: 'Photos', files: Array(6).fill('green.png'), alert: 'photos-alert',
      sentence: /^Photos: 7 pictures would be in the greeting, at most 6 fit\.$/ },
    { name: 'a tune the loader refuses', control: 'Tune', file: 'song.xm', alert: 'tune-alert',
      sentence: /^song\.xm: not an XM module\b.*\.$/ },
    { name: 'a line too long', text: ['Lines', 'x'.repeat(40) + 'W'.repeat(200)], alert: 'lines-alert',
      sentence: /^Lines: strip 1 is \d+ pixels too long \(line 1; it has room for 4630\)\.$/ },
    { name: 'eleven lines', text: ['Lines', Array(11).fill('a').join('\n')], alert: 'lines-alert',
      sentence: /^Lines: 11 lines are given, at most 10 fit \(one per strip\)\.$/ },
    { name: 'a title with a tab', text: ['Title', 'Mia\tturns 7'], alert: 'title-alert',
      sentence: /^Title: the title holds the control character U\+0009\.$/ },
    { name: 'a title too long', text: ['Title', 'é'.repeat(101)], alert: 'title-alert',
      sentence: /^Title: the title is 202 bytes long, at most 200 fit\.$/ },
    { name: 'a page that is no greeting', open: 'letter.html', alert: 'page-alert',
      sentence: /^letter\.html: not a greeting page \(it holds no greeting data\)\.$/ },
    ...refused,
  ];
  for (const row of cases) {
    const shown = await page.$eval(`#${row.alert}`, (element) => element.textContent);  // a sentence before this row's
    if (row.control) {
      const files = (row.files || [row.file]).map((name) => fixtures.at(name));
      await (await fileInput(page, row.control)).uploadFile(...files);
    } else if (row.text) {
      await setText(page, row.text[0], row.text[1]);
    } else {
      const [chooser] = await Promise.all([page.waitForFileChooser(), (await labelled(page, 'Open a greeting page')).click()]);
      await chooser.accept([fixtures.at(row.open)]);
    }
    await page.waitForFunction((id, before) => !['', before].includes(document.getElementById(id).textContent), kWait,
                               row.alert, shown);
    assert.match(await alertText(page, row.alert), row.sentence, row.name);
    // Nothing changed: no new preview, the photos and the tune as they were.
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await page.evaluate(() => window.maker.changes), generation, row.name);
    assert.equal(await page.$$eval('#photo-list li', (items) => items.length), 1, row.name);
    assert.equal(await page.$eval('#tune-info', (element) => element.textContent), tuneInfo, row.name);
    if (row.text) await setText(page, row.text[0], row.text[0] === 'Lines' ? 'One line' : '');
  }

  // A cut module plays, with its warning shown.
  await (await fileInput(page, 'Tune')).uploadFile(fixtures.at('cut.xm'));
  await page.waitForFunction(() => /cut short/.test(document.getElementById('tune-info').textContent), kWait);
  assert.match(await page.$eval('#tune-info', (element) => element.textContent),
               /It is cut short in (pattern|instrument) \d+.*; it plays as far as it goes\.$/);
  assert.equal(await alertText(page, 'tune-alert'), '');
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A gzip bomb opened in the maker (2 GiB of zeros, a 2.8 MB page): refused
// with its sentence, the maker's renderer holding little more than when it
// opens a page of the same size refused before unpacking (its base64 broken).
test('a gzip bomb opened in the maker is refused early, costing little memory', async () => {
  const bomb = await gzipBombText(2);
  const html = fs.readFileSync(path.join(path.dirname(makerPath), 'wobix.html'), 'utf8');
  fs.writeFileSync(fixtures.at('bomb.html'), dataBlock.replacePageDataText(html, bomb));
  fs.writeFileSync(fixtures.at('bomb-not-base64.html'), dataBlock.replacePageDataText(html, '%' + bomb.slice(1)));
  const opening = (name) => async (page) => {
    await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
    const [chooser] = await Promise.all([page.waitForFileChooser(), (await labelled(page, 'Open a greeting page')).click()]);
    const started = performance.now();
    await chooser.accept([fixtures.at(name)]);
    await page.waitForFunction(() => document.getElementById('page-alert').textContent !== '', kWait);
    return { sentence: await alertText(page, 'page-alert'), milliseconds: performance.now() - started };
  };
  const makerUrl = url.pathToFileURL(makerPath).href;
  const unpacked = await inOwnRenderer(browser, makerUrl, opening('bomb.html'));
  const plain = await inOwnRenderer(browser, makerUrl, opening('bomb-not-base64.html'));
  assert.equal(unpacked.result.sentence, 'bomb.html: the data block unpacks to more than 25165824 bytes.');
  assert.equal(plain.result.sentence, 'bomb-not-base64.html: the data block is not base64 text.');
  assert.deepEqual(unpacked.errors, []);
  const more = (unpacked.peak - plain.peak) / 1e6;
  console.log(`# gzip bomb opened in the maker: refused after ${unpacked.result.milliseconds.toFixed(0)} ms, ` +
              `renderer peak ${(unpacked.peak / 1e6).toFixed(0)} MB, ${more.toFixed(0)} MB more than the same page ` +
              'refused unread');
  assert.ok(plain.peak > 0 && unpacked.peak > 0, 'the renderers\' memory was read');
  assert.ok(more < 64, `the bomb cost ${more.toFixed(0)} MB more`);
});

test('a saved page opened back in the maker, one line changed, saved again', async () => {
  assert.ok(savedPage, 'a page was saved');
  const page = await openMaker();
  await previewed(page);
  const [chooser] = await Promise.all([page.waitForFileChooser(), (await labelled(page, 'Open a greeting page')).click()]);
  await chooser.accept([savedPage]);
  await page.waitForFunction(() => /^Opened /.test(document.getElementById('page-status').textContent), kWait);
  assert.equal(await alertText(page, 'page-alert'), '');
  const changed = [kLines[0], 'Sieben Kerzen, ein Wunsch', kLines[2]];
  await setText(page, 'Lines', changed.join('\n'));
  await previewed(page);
  const again = await save(page, path.join(folder, 'downloads-again'));
  assert.equal(path.basename(again), 'Mia turns 7.html', 'the title came along');
  const entries = await pageEntries(again);
  assert.deepEqual([...entries.keys()], [...savedEntries.keys()]);
  for (const [id, bytes] of entries) {
    if (kLineTwoStrips.includes(id)) {
      assert.ok(!bytes.equals(savedEntries.get(id)), `strip ${id} shows the new line`);
    } else {
      assert.ok(bytes.equals(savedEntries.get(id)), `resource ${id} is as it was`);
    }
  }
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

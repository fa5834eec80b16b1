// The greeting maker page as a person uses it: maker.html opened as file://
// in headless Chromium, its controls found by their accessible names, files
// given to its pickers. Two photos (a JPEG stored on its side with an EXIF
// note to turn it, and a PNG), six lines in five scripts with an emoji, a
// background, a title and a tune of one's own; the preview shows the photo;
// Save gives a greeting page, which alone in an empty folder asks its
// question, then plays the scene as the native renderer draws that data and
// the sound wobix-xm renders of that tune. Bad input gets its sentence (in
// letters and MB, no jargon) and changes nothing; no request leaves the
// machine. The saved page opened back: every part returns and can change or
// go back to the built-in one (and a page without the maker's record opens
// as it shows). On a phone (360 x 740, touch): nothing wider than the
// screen, the preview in view, 44-pixel targets, photos reordered by touch,
// mouse, buttons and keys, crops moved by the arrow keys, the keyboard kept
// in the list, alerts gone once untrue. The language from the browser and
// the menu, mirrored for Arabic; Send with a stubbed share sheet; six
// 12-megapixel photos and a background within 4 MB.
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
const kLines = ['Happy birthday, Mia! 🎂', 'عيد ميلاد سعيد', 'Семь свечей, одно желание', 'お誕生日おめでとう',
                'Χρόνια πολλά', 'Seven candles, one wish'];
// The strips line 2 of six lands in (ids by slot: 135, 126, 127, ...; slots 2 and 8).
const kLineTwoStrips = [126, 132];
const kLongName = 'IMG_20270102_184512345_BURST001_COVER.png';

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
  run('convert', ['-size', '300x300', 'xc:#2030d0', at('blue.png')]);
  // A name as long as a phone's camera gives.
  fs.copyFileSync(at('blue.png'), at(kLongName));
  fs.writeFileSync(at(`NOTES_${kLongName}.jpg`), 'these are my notes, not a picture\n');
  // A background: yellow left of magenta.
  run('convert', ['-size', '600x900', 'xc:#e0e020', '-size', '600x900', 'xc:#d020d0', '+append', '-quality', '92',
                  at('wall.jpg')]);
  // Six 12-megapixel phone photos and a background (cloud-like pictures,
  // as detailed as a photo), for the saved page's size.
  for (let i = 1; i <= 7; i++) {
    run('convert', ['-seed', `${i}`, '-size', '4000x3000', 'plasma:fractal', '-quality', '90', at(`big${i}.jpg`)]);
  }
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

// The maker in a new tab: at desktop size, or phone: true (360 x 740 with
// touch); languages: the browser's (default English); share: a stubbed
// navigator.share that keeps what it is handed in window.shared.
async function openMaker({ phone = false, languages = ['en-US', 'en'], share = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport(phone ? { width: 360, height: 740, hasTouch: true, isMobile: true }
                               : { width: 1200, height: 900 });
  await page.evaluateOnNewDocument((list) => {
    Object.defineProperty(navigator, 'languages', { get: () => list });
  }, languages);
  if (share) {
    await page.evaluateOnNewDocument(() => {
      window.shared = [];
      navigator.canShare = (data) => Boolean(data && data.files && data.files.length > 0);
      navigator.share = async (data) => {
        for (const file of data.files) {
          window.shared.push({ name: file.name, type: file.type, title: data.title, text: await file.text() });
        }
      };
    });
  }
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
  await (await page.$('#save')).click();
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
  await (await fileInput(page, 'Background')).uploadFile(fixtures.at('wall.jpg'));
  await page.waitForFunction(() => /wall\.jpg/.test(document.getElementById('background-info').textContent), kWait);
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
  // The background: yellow on the left, magenta on the right.
  assert.ok(near(tgaPixel(savedEntries.get(107), 100, 300), [0xe0, 0xe0, 0x20], 40), 'yellow on the left');
  assert.ok(near(tgaPixel(savedEntries.get(107), 700, 300), [0xd0, 0x20, 0xd0], 40), 'magenta on the right');
  // The mask as built in; the maker's record beside the greeting.
  assert.ok(savedEntries.get(106).equals(fs.readFileSync(path.join(dataDir, '106.raw'))), '106');
  assert.ok(savedEntries.has(150), 'the page carries the maker\'s record');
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
    ['title-long.html', 140, Buffer.alloc(5000, 'a'), 'its title is about 4800 letters too long'],
    ['title-utf8.html', 140, Buffer.from([0x4d, 0xc3, 0x28]), 'the title is not valid UTF-8'],
    ['tune-18mib.html', 102, Buffer.alloc(18 << 20, 1), 'its tune is larger than a greeting may hold'],
    ['photo-large.html', 120, Buffer.alloc(196653), 'a photo in it is larger than a greeting may hold'],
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
      sentence: /^Photos: 7 pictures are too many; at most 6 fit\.$/ },
    { name: 'a tune the loader refuses', control: 'Tune', file: 'song.xm', alert: 'tune-alert',
      sentence: /^song\.xm: not an XM tune\.$/ },
    { name: 'a line too long', text: ['Lines', 'x'.repeat(40) + 'W'.repeat(200)], alert: 'lines-alert',
      sentence: /^Lines: line 1 is about \d+ letters too long for its strip\.$/ },
    { name: 'eleven lines', text: ['Lines', Array(11).fill('a').join('\n')], alert: 'lines-alert',
      sentence: /^Lines: 11 lines, at most 10 fit \(one per strip\)\.$/ },
    { name: 'a title with a tab', text: ['Title', 'Mia\tturns 7'], alert: 'title-alert',
      sentence: /^Title: a title cannot hold tabs or line breaks\.$/ },
    { name: 'a title one letter too long', text: ['Title', 'é'.repeat(101)], alert: 'title-alert',
      sentence: /^Title: about 1 letter too long\.$/ },
    { name: 'a title ten letters too long', text: ['Title', 'é'.repeat(110)], alert: 'title-alert',
      sentence: /^Title: about 10 letters too long\.$/ },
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
    assert.doesNotMatch(await alertText(page, row.alert), /pixel|byte|base64|strip \d/i, `${row.name}: no jargon`);
    if (row.control === 'Photos' || row.control === 'Background') {
      // The preview rested for the decoding and shows the greeting as it was: nothing "updated".
      await page.waitForFunction(() => document.getElementById('preview-status').textContent ===
                                        'The greeting as it was, playing.', kWait);
    }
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
  assert.equal(unpacked.result.sentence,
               'bomb.html: the greeting page is damaged (the data block unpacks to more than 25165824 bytes).');
  assert.equal(plain.result.sentence, 'bomb-not-base64.html: the greeting page is damaged (the data block is not base64 text).');
  assert.deepEqual(unpacked.errors, []);
  const more = (unpacked.peak - plain.peak) / 1e6;
  console.log(`# gzip bomb opened in the maker: refused after ${unpacked.result.milliseconds.toFixed(0)} ms, ` +
              `renderer peak ${(unpacked.peak / 1e6).toFixed(0)} MB, ${more.toFixed(0)} MB more than the same page ` +
              'refused unread');
  assert.ok(plain.peak > 0 && unpacked.peak > 0, 'the renderers\' memory was read');
  assert.ok(more < 64, `the bomb cost ${more.toFixed(0)} MB more`);
});

// Opens a greeting page through "Open a greeting page".
async function openPageFile(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), (await page.$('#open')).click()]);
  await chooser.accept([file]);
  await page.waitForFunction(() => /^Opened /.test(document.getElementById('page-status').textContent), kWait);
}

async function photoNames(page) {
  return page.$$eval('#photo-list li .name', (items) => items.map((item) => item.textContent));
}

async function textOf(page, id) {
  return page.$eval(`#${id}`, (element) => element.textContent);
}

async function visible(page, id) {
  return page.$eval(`#${id}`, (element) => !element.hidden && element.offsetParent !== null);
}

// The built-in greeting's resources (data/).
function builtInEntries() {
  const entries = new Map();
  for (const name of fs.readdirSync(dataDir)) {
    const id = Number.parseInt(name, 10);
    if (/^\d+\.(xm|raw|tga|txt)$/.test(name)) entries.set(id, fs.readFileSync(path.join(dataDir, name)));
  }
  return entries;
}

test('a saved page opens back whole: every part comes back, can be changed and can go back to the built-in one', async () => {
  assert.ok(savedPage, 'a page was saved');
  const page = await openMaker();
  await previewed(page);
  await openPageFile(page, savedPage);
  assert.equal(await textOf(page, 'page-status'), 'Opened Mia turns 7.html: everything in it can be changed.');
  assert.equal(await alertText(page, 'page-alert'), '');
  assert.deepEqual(await photoNames(page), ['1. PXL_side.jpg', '2. green.png']);
  assert.equal(await page.$eval('#lines', (element) => element.value), kLines.join('\n'));
  assert.equal(await page.$eval('#title', (element) => element.value), kTitle);
  assert.match(await textOf(page, 'tune-info'), /^"maker test tune": \d+:\d\d long, 4 channels\.$/);
  assert.equal(await textOf(page, 'background-info'), 'Background: wall.jpg.');
  for (const id of ['photos-reset', 'background-reset', 'lines-reset', 'title-reset', 'tune-reset']) {
    assert.ok(await visible(page, id), `${id} is offered`);
  }
  await previewed(page);
  assert.equal(await textOf(page, 'preview-status'), 'Mia turns 7.html as it will play.');

  // Saved again as it came back: the same data, byte for byte.
  const same = await pageEntries(await save(page, path.join(folder, 'downloads-same')));
  assert.deepEqual([...same.keys()], [...savedEntries.keys()]);
  for (const [id, bytes] of same) assert.ok(bytes.equals(savedEntries.get(id)), `resource ${id} is as it was`);

  // One photo removed (the keyboard stays in the list), one added, one line changed.
  await (await labelled(page, 'Remove PXL_side.jpg')).click();
  assert.deepEqual(await photoNames(page), ['1. green.png']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove green.png');
  await (await fileInput(page, 'Photos')).uploadFile(fixtures.at('blue.png'));
  await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 2, kWait);
  assert.deepEqual(await photoNames(page), ['1. green.png', '2. blue.png']);
  const changedLines = [...kLines];
  changedLines[1] = 'Sieben Kerzen, ein Wunsch';
  await setText(page, 'Lines', changedLines.join('\n'));
  await previewed(page);
  const again = await save(page, path.join(folder, 'downloads-again'));
  assert.equal(path.basename(again), 'Mia turns 7.html', 'the title came along');
  const entries = await pageEntries(again);
  assert.deepEqual([...entries.keys()], [...savedEntries.keys()]);
  // 1 2 1 2 1 2: slot 1 (121) the green PNG, slot 2 (120) the blue one.
  assert.ok(near(tgaPixel(entries.get(121), 128, 128), [0x20, 0xc0, 0x20], 8), 'slot 1 is green');
  assert.ok(near(tgaPixel(entries.get(120), 128, 128), [0x20, 0x30, 0xd0], 8), 'slot 2 is blue');
  for (const [id, bytes] of entries) {
    const changed = (id >= 120 && id <= 125) || kLineTwoStrips.includes(id) || id === 150;
    assert.equal(!bytes.equals(savedEntries.get(id)), changed, `resource ${id} ${changed ? 'changed' : 'is as it was'}`);
  }

  // Every part back to the built-in one: the built-in greeting's data.
  for (const id of ['photos-reset', 'background-reset', 'lines-reset', 'title-reset', 'tune-reset']) {
    await (await page.$(`#${id}`)).click();
    assert.ok(!(await visible(page, id)), `${id} went once used`);
  }
  assert.deepEqual(await photoNames(page), []);
  assert.equal(await page.$eval('#lines', (element) => element.value), '');
  await previewed(page);
  const reset = await pageEntries(await save(page, path.join(folder, 'downloads-reset')));
  for (const [id, bytes] of builtInEntries()) assert.ok(reset.get(id).equals(bytes), `resource ${id} is built in`);
  assert.deepEqual(outgoing(page, page.url()), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a page without the maker\'s record (an older maker, make web) opens with its parts as they show', async () => {
  assert.ok(savedPage, 'a page was saved');
  const html = fs.readFileSync(savedPage, 'utf8');
  const entries = (await dataBlock.decodeDataBlock(dataBlock.pageDataText(html))).filter((entry) => entry.id !== 150);
  const older = path.join(folder, 'older.html');
  fs.writeFileSync(older, dataBlock.replacePageDataText(html, await dataBlock.encodeDataBlock(entries)));
  const page = await openMaker();
  await previewed(page);
  await openPageFile(page, older);
  assert.match(await textOf(page, 'page-status'), /^Opened older\.html: it was made elsewhere/);
  assert.deepEqual(await photoNames(page), [1, 2, 3, 4, 5, 6].map((n) => `${n}. photo ${n} from the page`));
  assert.equal(await textOf(page, 'background-info'), 'Background: the background from the page.');
  assert.ok(await visible(page, 'lines-from-page'), 'the lines are said to be the page\'s');
  assert.equal(await page.$eval('#title', (element) => element.value), kTitle);
  assert.match(await textOf(page, 'tune-info'), /^"maker test tune": /);
  await previewed(page);
  const again = await pageEntries(await save(page, path.join(folder, 'downloads-older')));
  for (const entry of entries) assert.ok(again.get(entry.id).equals(Buffer.from(entry.bytes)), `resource ${entry.id} as it was`);
  assert.ok(again.has(150), 'saved here, the page gets the record');
  // The page opened from itself: the built-in greeting has nothing to list.
  const builtIn = await openMaker();
  await previewed(builtIn);
  const carried = path.join(folder, 'built-in.html');
  fs.writeFileSync(carried, await builtIn.evaluate(() => window.wobixGreetingPage));
  await openPageFile(builtIn, carried);
  assert.deepEqual(await photoNames(builtIn), []);
  assert.equal(await textOf(builtIn, 'background-info'), 'The built-in background.');
  assert.equal(await textOf(builtIn, 'tune-info'), 'The built-in tune.');
  assert.deepEqual(page.errors, []);
  assert.deepEqual(builtIn.errors, []);
  await page.close();
  await builtIn.close();
});

// The page is no wider than the screen.
async function fitsWidth(page, step) {
  const [wide, screen] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(wide <= screen, `${step}: the page is ${wide} px wide on a ${screen} px screen`);
}

// The controls a finger must hit that are smaller than 44 x 44 CSS pixels.
async function smallTargets(page) {
  return page.evaluate(() => [...document.querySelectorAll('button, input, select, textarea')]
    .filter((element) => element.offsetParent !== null)
    .map((element) => {
      const box = element.getBoundingClientRect();
      return { what: element.id || element.getAttribute('aria-label') || element.textContent, width: box.width, height: box.height };
    })
    .filter((box) => box.width < 44 || box.height < 44));
}

// The controls that something else (the preview kept in view) covers once
// they are scrolled to the bottom of the screen.
async function coveredControls(page) {
  return page.evaluate(() => [...document.querySelectorAll('#controls button, #controls input, #controls textarea')]
    .filter((element) => element.offsetParent !== null)
    .filter((element) => {
      element.scrollIntoView({ block: 'end' });
      const box = element.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return !(top === element || element.contains(top) || (top && top.htmlFor === element.id));
    })
    .map((element) => element.id || element.getAttribute('aria-label')));
}

async function center(handle) {
  const box = await handle.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('on a phone: no wider than the screen, the preview in view, 44-pixel targets, touch and keys move photos', async () => {
  const page = await openMaker({ phone: true });
  await previewed(page);
  await fitsWidth(page, 'opened');
  await (await fileInput(page, 'Photos')).uploadFile(fixtures.at('PXL_side.jpg'), fixtures.at('green.png'),
                                                     fixtures.at(kLongName));
  await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 3, kWait);
  await fitsWidth(page, 'three photos listed');
  await setText(page, 'Lines', kLines.join('\n'));
  await fitsWidth(page, 'six lines');
  await setText(page, 'Title', kTitle);
  await fitsWidth(page, 'a title');
  await (await fileInput(page, 'Background')).uploadFile(fixtures.at('wall.jpg'));
  await page.waitForFunction(() => /wall\.jpg/.test(document.getElementById('background-info').textContent), kWait);
  await fitsWidth(page, 'a background');
  await (await fileInput(page, 'Tune')).uploadFile(fixtures.at('own.xm'));
  await page.waitForFunction(() => /maker test tune/.test(document.getElementById('tune-info').textContent), kWait);
  await fitsWidth(page, 'a tune');
  await previewed(page);
  assert.deepEqual(await smallTargets(page), []);
  assert.deepEqual(await coveredControls(page), [], 'on the phone');

  // Whatever field has the keyboard, the preview shows on the screen.
  for (const id of ['photos', 'lines', 'title', 'tune', 'video-length']) {
    const inView = await page.$eval(`#${id}`, (element) => {
      element.scrollIntoView({ block: 'end' });
      element.focus();
      const preview = document.getElementById('preview').getBoundingClientRect();
      return preview.height > 50 && preview.top >= 0 && preview.bottom <= window.innerHeight;
    });
    assert.ok(inView, `the preview is in view while ${id} has the keyboard`);
  }

  // ☰ dragged by a finger: the third photo first; by the mouse: the first one second.
  await page.$eval('#photo-list', (list) => list.scrollIntoView({ block: 'end' }));
  let grips = await page.$$('#photo-list .reorder');
  const third = await center(grips[2]);
  const first = await center(grips[0]);
  await page.touchscreen.touchStart(third.x, third.y);
  await page.touchscreen.touchMove(third.x, (third.y + first.y) / 2);
  await page.touchscreen.touchMove(first.x, first.y);
  await page.touchscreen.touchEnd();
  assert.deepEqual(await photoNames(page), [`1. ${kLongName}`, '2. PXL_side.jpg', '3. green.png']);
  grips = await page.$$('#photo-list .reorder');
  const top = await center(grips[0]);
  const middle = await center(grips[1]);
  await page.mouse.move(top.x, top.y);
  await page.mouse.down();
  await page.mouse.move(middle.x, middle.y, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await photoNames(page), ['1. PXL_side.jpg', `2. ${kLongName}`, '3. green.png']);
  await fitsWidth(page, 'photos reordered');
  // Moved by its button or by the arrow keys on ☰: the keyboard stays on the photo moved.
  await (await labelled(page, 'Move green.png up')).click();
  assert.deepEqual(await photoNames(page), ['1. PXL_side.jpg', '2. green.png', `3. ${kLongName}`]);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Move green.png up');
  await (await labelled(page, 'Drag to reorder green.png')).focus();
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await photoNames(page), ['1. PXL_side.jpg', `2. ${kLongName}`, '3. green.png']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Drag to reorder green.png');

  // The arrow keys move a crop: the upright JPEG (red above blue) in its 4:3 slot.
  const thumbnail = (await page.$$('#photo-list canvas'))[0];
  const shape = await thumbnail.evaluate((canvas) => canvas.width / canvas.height);
  assert.ok(Math.abs(shape - 4 / 3) < 0.05, `slot 1's thumbnail is 4:3 (${shape.toFixed(2)})`);
  const box = await thumbnail.boundingBox();
  assert.ok(Math.abs(box.width / box.height - shape) < 0.05, 'and it shows in that shape');
  // A point three quarters down the thumbnail: blue with the crop centred, red once it moved to the top.
  const lowColour = () => thumbnail.evaluate((canvas) => [...canvas.getContext('2d')
    .getImageData(canvas.width / 2, Math.round(canvas.height * 0.75), 1, 1).data].slice(0, 3));
  const before = await lowColour();
  const changes = await page.evaluate(() => window.maker.changes);
  await thumbnail.focus();
  for (let i = 0; i < 8; i++) await page.keyboard.press('ArrowDown');
  const after = await lowColour();
  assert.ok(near(before, [0x20, 0x40, 0xe0], 40) && near(after, [0xe0, 0x20, 0x20], 40),
            `the crop moved down the picture (${before} to ${after})`);
  assert.ok(await page.evaluate((n) => window.maker.changes > n, changes), 'the crop is a change');
  for (let i = 0; i < 8; i++) await page.keyboard.press('ArrowUp');
  assert.ok(near(await lowColour(), [0x20, 0x40, 0xe0], 40), 'and back');

  // Too many photos: the alert says so, and goes once the list changed.
  await (await fileInput(page, 'Photos')).uploadFile(...Array(4).fill(fixtures.at('green.png')));
  await page.waitForFunction(() => document.getElementById('photos-alert').textContent !== '', kWait);
  assert.equal(await alertText(page, 'photos-alert'), 'Photos: 7 pictures are too many; at most 6 fit.');
  // Remove: the keyboard on the next photo's Remove, then on the list once the last one went.
  await fitsWidth(page, 'a sentence about seven pictures');
  await (await labelled(page, `Remove ${kLongName}`)).click();
  assert.equal(await alertText(page, 'photos-alert'), '', 'the alert went with the change');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove green.png');
  await page.keyboard.press('Enter');
  assert.deepEqual(await photoNames(page), ['1. PXL_side.jpg']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'photo-list');
  // A sentence naming a camera's long file name wraps within the screen.
  await (await fileInput(page, 'Photos')).uploadFile(fixtures.at(`NOTES_${kLongName}.jpg`));
  await page.waitForFunction(() => document.getElementById('photos-alert').textContent !== '', kWait);
  await fitsWidth(page, 'a sentence with a long file name');
  // A line too long: its sentence goes once it is short enough.
  await setText(page, 'Lines', 'W'.repeat(300));
  assert.match(await alertText(page, 'lines-alert'), /^Lines: line 1 is about \d+ letters too long for its strip\.$/);
  await setText(page, 'Lines', 'W'.repeat(30));
  assert.equal(await alertText(page, 'lines-alert'), '');
  await fitsWidth(page, 'the end');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the maker speaks the browser\'s language, changes it by its menu and mirrors for Arabic', async () => {
  const words = await import(url.pathToFileURL(path.join(__dirname, '..', '..', 'maker', 'words.js')).href);
  const english = words.keys('en').filter((key) => !key.includes('.'));
  for (const { code } of words.kLanguages) {
    const missing = english.filter((key) => !words.keys(code).includes(key));
    assert.deepEqual(missing, [], `${code} has every sentence`);
  }
  const page = await openMaker({ languages: ['de-AT', 'de', 'en'] });
  await previewed(page);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
  assert.equal(await textOf(page, 'save'), 'Grußseite speichern');
  assert.equal(await textOf(page, 'language-label'), 'Sprache (Language)');
  assert.equal(await textOf(page, 'preview-status'), 'Der mitgelieferte Gruß läuft.');
  assert.ok(await page.$('aria/Grußseite öffnen'), 'controls are named in German');
  // Where the preview, the controls and a label's words are.
  const side = () => page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const words = document.createRange();
    words.selectNodeContents(document.querySelector('label[for="photos"]'));
    const edges = (rect) => ({ left: rect.left, right: rect.right });
    return { preview: box('#preview-area').left, controls: box('#controls').left,
             label: edges(words.getBoundingClientRect()), form: edges(box('#controls')) };
  });
  const ltr = await side();
  assert.ok(ltr.preview < ltr.controls, 'left to right: the preview on the left');
  assert.ok(Math.abs(ltr.label.left - ltr.form.left) < 2, `labels start on the left (${ltr.label.left}, ${ltr.form.left})`);
  await page.select('#language', 'ar');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
  assert.equal(await textOf(page, 'save'), 'احفظ صفحة التهنئة');
  assert.equal(await textOf(page, 'preview-status'), 'تُعرض البطاقة المرفقة.');
  const rtl = await side();
  assert.ok(rtl.preview > rtl.controls, 'right to left: the preview on the right');
  assert.ok(Math.abs(rtl.label.right - rtl.form.right) < 2, `labels start on the right (${rtl.label.right}, ${rtl.form.right})`);
  // A sentence said before the change is said again in the new language.
  await setText(page, 'العنوان', 'a\tb');
  assert.equal(await alertText(page, 'title-alert'), 'العنوان: لا يجوز أن يحوي العنوان مسافات جدولة أو فواصل أسطر.');
  await page.select('#language', 'en');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
  assert.equal(await alertText(page, 'title-alert'), 'Title: a title cannot hold tabs or line breaks.');
  // A window too narrow for two columns: the preview above, kept in view, covering nothing.
  await page.setViewport({ width: 800, height: 600 });
  assert.deepEqual(await coveredControls(page), [], 'in an 800 x 600 window');
  await fitsWidth(page, 'an 800 x 600 window');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Send hands the page to the share sheet where the browser can share files, and only there', async () => {
  const plain = await openMaker();
  assert.ok(!(await visible(plain, 'send')), 'no share sheet: no Send');
  await plain.close();
  const page = await openMaker({ share: true });
  await previewed(page);
  await setText(page, 'Title', 'Send test');
  await previewed(page);
  assert.ok(await visible(page, 'send'), 'Send is offered');
  await (await labelled(page, 'Send')).click();
  await page.waitForFunction(() => window.shared.length === 1, kWait);
  const [shared] = await page.evaluate(() => window.shared);
  assert.equal(shared.name, 'Send test.html');
  assert.equal(shared.type, 'text/html');
  assert.equal(shared.title, 'Send test');
  const entries = new Map((await dataBlock.decodeDataBlock(dataBlock.pageDataText(shared.text)))
    .map((entry) => [entry.id, Buffer.from(entry.bytes)]));
  assert.equal(entries.get(140).toString('utf8'), 'Send test');
  assert.match(await textOf(page, 'page-status'), /^Handed Send test\.html \(\d+\.\d MB\) on to send\.$/);
  // A video once made can be sent too.
  assert.ok(!(await visible(page, 'send-video')), 'no video yet: no Send video');
  await page.$eval('#video-length', (element) => {
    element.value = '1';
    element.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await (await labelled(page, 'Save video')).click();
  await page.waitForFunction(() => !document.getElementById('send-video').hidden, kWait);
  await (await labelled(page, 'Send video')).click();
  await page.waitForFunction(() => window.shared.length === 2, kWait);
  const video = await page.evaluate(() => ({ name: window.shared[1].name, type: window.shared[1].type,
                                            size: window.shared[1].text.length }));
  assert.deepEqual([video.name, video.type], ['Send test.mp4', 'video/mp4']);
  assert.ok(video.size > 1000, `the video has ${video.size} bytes`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('six 12-megapixel photos and a background: the saved page stays within 4 MB', async (t) => {
  const page = await openMaker();
  await previewed(page);
  await (await fileInput(page, 'Photos')).uploadFile(...[1, 2, 3, 4, 5, 6].map((i) => fixtures.at(`big${i}.jpg`)));
  await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 6, kWait);
  await (await fileInput(page, 'Background')).uploadFile(fixtures.at('big7.jpg'));
  await page.waitForFunction(() => /big7\.jpg/.test(document.getElementById('background-info').textContent), kWait);
  await setText(page, 'Lines', kLines.join('\n'));
  await previewed(page);
  const saved = await save(page, path.join(folder, 'downloads-big'));
  const size = fs.statSync(saved).size;
  t.diagnostic(`saved page with six 12-MP photos and a background: ${size} bytes`);
  assert.ok(size <= 4e6, `the page is ${size} bytes; at most 4 MB`);
  const entries = await pageEntries(saved);
  assert.ok(entries.has(150), 'with its record');
  assert.deepEqual(page.errors, []);
  await page.close();
});

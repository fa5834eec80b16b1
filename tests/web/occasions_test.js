// The maker's occasions in headless Chromium: each of the eight occasions,
// chosen in the Occasion menu with a name typed, reaches the running preview
// with its own background, its tune (the tune info names it and the preview
// plays it from its start, sample for sample wobix-xm render's), and a title
// and first line that greet the name. Birthday without a name is the
// built-in greeting again, every resource as it was at the start. A name the
// occasion refuses is said next to the field and changes nothing. A page
// saved with an occasion, a name and a language holds the same background,
// photos, mask, tune and title as make-greeting --web with the same choices,
// byte for byte, and the same lines as text; opened back, a new name
// rewrites the occasion's words.
//
//   node tests/web/occasions_test.js MAKER_HTML MAKE_GREETING WOBIX_XM DATA_DIR
//
// MAKER_HTML's folder holds the greeting page (wobix.html) make-greeting
// --web fills: the test gives make-greeting an installed layout of its own
// (bin/, share/wobix/ with that page and DATA_DIR). Waits on conditions only
// (the maker's test hook window.maker, messages the preview received, sound
// recorded).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, capturePicture, watchPage, firstSound, run, recordAudioOutputs } = require('./support.js');

const [makerPath, makeGreeting, player, dataDir] = process.argv.slice(2);
if (!makerPath || !makeGreeting || !player || !dataDir) {
  console.error('usage: occasions_test.js MAKER_HTML MAKE_GREETING WOBIX_XM DATA_DIR');
  process.exit(2);
}

const kWidth = 800, kHeight = 600;
const kWait = { timeout: 120000, polling: 50 };
const kHeldClock = 500000;
const kOccasions = ['birthday', 'christmas', 'new-year', 'wedding', 'new-baby', 'congratulations', 'love', 'thank-you'];
const kPictureIds = [106, 107, 120, 121, 122, 123, 124, 125];
const kStripIds = [126, 127, 128, 129, 130, 131, 132, 133, 134, 135];
const kName = 'Mia';

let browser;
let folder;
let tool;        // make-greeting in an installed layout of its own
let dataBlock;   // greeting/data_block.js

// Keeps a copy of every resource the preview frame is handed (its start and
// each change), before the greeting program takes the buffers.
function recordResources() {
  window.received = { messages: 0, resources: new Map() };
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || (data.type !== 'start' && data.type !== 'change') || !Array.isArray(data.resources)) return;
    for (const { id, bytes } of data.resources) window.received.resources.set(id, new Uint8Array(bytes.slice(0)));
    window.received.messages++;
  }, true);
}

// The resources the preview has now: id -> Buffer.
async function received(frame) {
  const list = await frame.evaluate(() => [...window.received.resources].map(([id, bytes]) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return [id, btoa(binary)];
  }));
  return new Map(list.map(([id, text]) => [id, Buffer.from(text, 'base64')]));
}

async function openMaker({ languages = ['en-US', 'en'] } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.evaluateOnNewDocument(recordResources);
  await page.evaluateOnNewDocument(recordAudioOutputs);
  await page.evaluateOnNewDocument((list) => {
    Object.defineProperty(navigator, 'languages', { get: () => list });
  }, languages);
  watchPage(page);
  await page.goto(url.pathToFileURL(makerPath).href);
  await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
  await previewed(page);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  assert.ok(frame, 'the preview frame');
  await frame.waitForFunction(() => window.wobix && window.wobix.running() && window.received.messages > 0, kWait);
  return { page, frame };
}

async function previewed(page) {
  await page.waitForFunction(() => window.maker.changes > 0 &&
                                   window.maker.shownChange === window.maker.changes, kWait);
}

// Makes a change and waits until the preview shows it.
async function change(page, act) {
  const before = await page.evaluate(() => window.maker.changes);
  await act();
  await page.waitForFunction((n) => window.maker.changes > n && window.maker.shownChange === window.maker.changes,
                             kWait, before);
}

async function typeName(page, name) {
  await page.$eval('#name', (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, name);
}

const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// What make-greeting --occasion writes for the choices: {dir, files: id -> Buffer, page}.
function madeByTool(occasion, name, language) {
  const dir = path.join(folder, `made-${occasion}-${language}-${name.length}`);
  const page = `${dir}.html`;
  const args = ['--occasion', occasion, '--language', language, '--out', dir, '--web', page, '--force'];
  if (name !== '') args.push('--name', name);
  run(tool, args);
  const files = new Map();
  for (const file of fs.readdirSync(dir)) files.set(Number(file.split('.')[0]), fs.readFileSync(path.join(dir, file)));
  return { dir, files, page };
}

async function pageEntries(file) {
  const html = fs.readFileSync(file, 'utf8');
  const block = dataBlock.pageDataText(html);
  assert.ok(block, `${file} has a data element`);
  return new Map((await dataBlock.decodeDataBlock(block)).map((entry) => [entry.id, Buffer.from(entry.bytes)]));
}

// Clicks Save and returns the downloaded page's path.
async function save(page, downloads) {
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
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

// wobix-xm render's first seconds of a tune at 22050 Hz, as 16-bit samples.
function rendered(tune, seconds) {
  const wav = `${tune}.wav`;
  run(player, ['render', tune, '-o', wav, '--rate', '22050', '--seconds', `${seconds}`, '--force']);
  const bytes = fs.readFileSync(wav);
  const dataAt = bytes.indexOf('data') + 8;
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset + dataAt, bytes.byteOffset + bytes.length));
}

async function recordedFrames(frame) {
  return frame.evaluate(() => {
    const record = window.audioLog.outputs[0];
    return record ? record.left.reduce((n, block) => n + block.length, 0) : 0;
  });
}

// The preview's sound from frame `from` on, as 16-bit stereo samples.
async function playedSince(frame, from) {
  const floats = await frame.evaluate((start) => {
    const record = window.audioLog.outputs[0];
    return { left: record.left.flat().slice(start), right: record.right.flat().slice(start) };
  }, from);
  const samples = new Int16Array(floats.left.length * 2);
  floats.left.forEach((value, i) => {
    samples[2 * i] = value * 32768;
    samples[2 * i + 1] = floats.right[i] * 32768;
  });
  return samples;
}

// Where `wanted` (its first `length` samples) first appears in `samples`, or -1.
function find(samples, wanted, length) {
  for (let at = 0; at + length <= samples.length; at += 2) {
    let i = 0;
    while (i < length && samples[at + i] === wanted[i]) i++;
    if (i === length) return at;
  }
  return -1;
}

// The mean difference of two pictures inside a box (from the top left).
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
// Background only: the top left corner (no photo, no strip).
const kCornerBox = { x: 0, y: 0, width: 60, height: 60 };

// An XM module's title (bytes 17..36), trimmed.
const tuneTitle = (bytes) => bytes.toString('latin1', 17, 37).replace(/\0/g, ' ').trim();

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-occasions-'));
  dataBlock = await import(url.pathToFileURL(path.join(__dirname, '..', '..', 'greeting', 'data_block.js')).href);
  // make-greeting installed: bin/make-greeting beside share/wobix/ (data/ and the page --web fills).
  const share = path.join(folder, 'install', 'share', 'wobix');
  fs.mkdirSync(path.join(folder, 'install', 'bin'), { recursive: true });
  fs.mkdirSync(share, { recursive: true });
  tool = path.join(folder, 'install', 'bin', 'make-greeting');
  fs.copyFileSync(makeGreeting, tool);
  fs.chmodSync(tool, 0o755);
  fs.copyFileSync(path.join(path.dirname(makerPath), 'wobix.html'), path.join(share, 'wobix.html'));
  fs.cpSync(dataDir, path.join(share, 'data'), { recursive: true });
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('each occasion reaches the preview: its own background, its tune playing, a title and lines with the name',
     async (t) => {
  const { page, frame } = await openMaker();
  const start = await received(frame);
  await frame.evaluate((clock) => window.wobix.setClock(clock), kHeldClock);
  const occasionOptions = await page.$eval('#occasion', (menu) => [...menu.options].map((o) => [o.value, o.textContent]));
  assert.deepEqual(occasionOptions.map(([value]) => value), kOccasions, 'the menu offers the eight occasions');
  assert.equal(await page.$eval('#occasion', (menu) => menu.value), 'birthday', 'it opens on Birthday');
  assert.equal(await page.$eval('#occasion', (menu) => menu.labels[0].textContent), 'Occasion');
  assert.equal(await page.$eval('#name', (field) => field.labels[0].textContent), 'Name');
  await change(page, () => typeName(page, kName));

  const seen = [];  // {occasion, background, corner}
  for (const occasion of [...kOccasions.slice(1), 'birthday']) {
    const made = madeByTool(occasion, kName, 'en');
    const heard = await recordedFrames(frame);
    await change(page, () => page.select('#occasion', occasion));
    const now = await received(frame);
    // The pictures and the tune are the occasion's files, as make-greeting writes them.
    for (const id of [102, ...kPictureIds]) {
      assert.ok(now.get(id).equals(made.files.get(id)), `${occasion}: resource ${id} is the occasion's`);
    }
    // The title and the first line greet the name; every strip is lettered anew.
    const words = await page.evaluate(() => window.maker.words());
    assert.equal(now.get(140).toString('utf8'), made.files.get(140).toString('utf8'), `${occasion}: the title`);
    assert.match(words.title, /Mia/, `${occasion}: the title greets Mia`);
    assert.match(words.lines[0], /Mia/, `${occasion}: the first line greets Mia`);
    assert.equal(await text(page, 'preview-title'), words.title, `${occasion}: the preview's title bar`);
    assert.equal(await frame.evaluate(() => document.title), words.title, `${occasion}: the greeting's own title`);
    if (occasion !== 'birthday') {
      for (const id of kStripIds) assert.ok(!now.get(id).equals(start.get(id)), `${occasion}: strip ${id} lettered anew`);
    }
    // The tune: named in the tune info, and the preview plays it from its start.
    const tuneName = tuneTitle(made.files.get(102));
    assert.ok((await text(page, 'tune-info')).includes(`"${tuneName}"`), `${occasion}: the tune info names "${tuneName}"`);
    // Three seconds recorded after the change was shown (the new tune starts before that).
    const shownAt = await recordedFrames(frame);
    await frame.waitForFunction((n) => window.audioLog.outputs[0].left.reduce((m, b) => m + b.length, 0) > n + 3 * 22050,
                                kWait, shownAt);
    const tune = path.join(made.dir, '102.xm');
    const own = rendered(tune, 6);
    const ownStart = firstSound(own);
    const sound = await playedSince(frame, heard);
    if (occasion === 'birthday') {
      // The same tune as the greeting before: it plays on, so its sound is anywhere in the built-in tune.
      assert.ok(sound.some((value) => value !== 0), 'birthday: the tune plays');
    } else {
      assert.ok(find(sound, own.subarray(ownStart), 2 * 22050) >= 0, `${occasion}: its tune plays from its start`);
    }
    const shot = await capturePicture(frame, 1, kWidth, kHeight);
    seen.push({ occasion, background: now.get(107), shot });
    assert.equal(await frame.evaluate(() => window.wobix.preview().starts), 1, `${occasion}: no start over`);
  }
  // Each occasion's background differs from every other's, in its file and on the screen.
  for (let i = 0; i < seen.length; i++) {
    for (let j = i + 1; j < seen.length; j++) {
      assert.ok(!seen[i].background.equals(seen[j].background), `${seen[i].occasion} and ${seen[j].occasion}: backgrounds`);
      const difference = boxDifference(seen[i].shot, seen[j].shot, kCornerBox);
      t.diagnostic(`${seen[i].occasion} / ${seen[j].occasion}: corner difference ${difference.toFixed(1)}`);
      assert.ok(difference > 5, `${seen[i].occasion} and ${seen[j].occasion} look different where only the background shows`);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Birthday without a name is the built-in greeting again, every resource as it started', async () => {
  const { page, frame } = await openMaker();
  const start = await received(frame);
  const builtIn = await pageEntries(path.join(path.dirname(makerPath), 'wobix.html'));
  assert.deepEqual([...start.keys()].sort(), [...builtIn.keys()].sort(), 'the preview started with the built-in resources');
  for (const [id, bytes] of builtIn) assert.ok(start.get(id).equals(bytes), `resource ${id} at the start is the built-in one`);
  assert.equal(await text(page, 'tune-info'), 'The built-in tune.');
  await change(page, () => page.select('#occasion', 'love'));
  await change(page, () => typeName(page, kName));
  await change(page, () => page.select('#occasion', 'birthday'));
  assert.ok(!(await received(frame)).get(140).equals(builtIn.get(140)), 'with a name, the birthday occasion has its own title');
  await change(page, () => typeName(page, ''));
  const back = await received(frame);
  for (const [id, bytes] of builtIn) assert.ok(back.get(id).equals(bytes), `resource ${id} is the built-in one again`);
  assert.equal(await text(page, 'preview-title'), builtIn.get(140).toString('utf8'));
  assert.equal(await text(page, 'tune-info'), 'The built-in tune.');
  assert.equal(await page.evaluate(() => window.maker.words()), null);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a name the occasion refuses is said next to the field and changes nothing', async () => {
  const { page, frame } = await openMaker();
  await change(page, () => page.select('#occasion', 'christmas'));
  await change(page, () => typeName(page, kName));
  const cases = [
    { name: 'too many characters', text: 'M'.repeat(41), alert: /the name is 41 characters long; at most 40 fit/ },
    { name: 'a tab', text: 'Mia\tLena', alert: /cannot hold tabs or line breaks/ },
    { name: 'a character that is none', text: 'Mia \uE000', alert: /U\+E000/ },
    { name: 'too wide for the lettering', text: 'W'.repeat(40), occasion: 'wedding', language: 'de',
      alert: /Streifen 1 der Laufschrift zu lang/ },
  ];
  for (const row of cases) {
    if (row.language) {
      await change(page, () => page.select('#language', row.language));
    }
    if (row.occasion) await change(page, () => page.select('#occasion', row.occasion));
    const before = await received(frame);
    const messages = await frame.evaluate(() => window.received.messages);
    const changes = await page.evaluate(() => window.maker.changes);
    const title = await text(page, 'preview-title');
    await typeName(page, row.text);
    await page.waitForFunction(() => document.getElementById('name-alert').textContent !== '', kWait);
    assert.match(await text(page, 'name-alert'), row.alert, `${row.name}: the sentence`);
    assert.equal(await page.$eval('#name-alert', (element) => element.getAttribute('role')), 'alert');
    assert.equal(await page.evaluate(() => window.maker.changes), changes, `${row.name}: no change`);
    assert.equal(await frame.evaluate(() => window.received.messages), messages, `${row.name}: nothing sent`);
    assert.equal(await text(page, 'preview-title'), title, `${row.name}: the title stays`);
    for (const [id, bytes] of before) assert.ok((await received(frame)).get(id).equals(bytes), `${row.name}: ${id} stays`);
    // The sentence goes once the name is good again (the one the greeting kept: nothing to change).
    await typeName(page, kName);
    await page.waitForFunction(() => document.getElementById('name-alert').textContent === '', kWait);
    assert.equal(await page.evaluate(() => window.maker.changes), changes, `${row.name}: still no change`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The choices compared with make-greeting (no photos of one's own). The
// strips themselves are lettered by each side's own fonts (the browser's
// and FreeType's) and so differ in their pixels: their lines are compared as
// text, the maker's from its record, make-greeting's from the library (the
// occasion's words for the same choices).
const kSameChoices = [
  { name: 'Christmas for Mia in German', occasion: 'christmas', person: 'Mia', language: 'de',
    title: 'Frohe Weihnachten, Mia!' },
  { name: 'a new baby for Layla in Arabic', occasion: 'new-baby', person: 'ليلى', language: 'ar' },
  { name: 'thanks to Ren in Japanese', occasion: 'thank-you', person: 'Ren', language: 'ja' },
];

test('make-greeting gives the same greeting for the same choices; reopened, a new name rewrites the words', async () => {
  for (const row of kSameChoices) {
    const { page } = await openMaker();
    await page.select('#language', row.language);  // the built-in greeting has no words to change
    await change(page, () => page.select('#occasion', row.occasion));
    await change(page, () => typeName(page, row.person));
    const saved = await pageEntries(await save(page, path.join(folder, `saved-${row.occasion}`)));
    const made = madeByTool(row.occasion, row.person, row.language);
    const tool = await pageEntries(made.page);
    for (const id of [102, 140, ...kPictureIds]) {
      assert.ok(saved.get(id).equals(tool.get(id)), `${row.name}: resource ${id} byte for byte`);
    }
    if (row.title) assert.equal(saved.get(140).toString('utf8'), row.title, `${row.name}: the title`);
    const record = dataBlock.decodeMakerRecord(saved.get(150)).data;
    assert.equal(record.occasion, row.occasion);
    assert.equal(record.name, row.person);
    assert.equal(record.language, row.language);
    assert.ok(record.builtIn.includes('lines'), `${row.name}: the lines are the occasion's`);
    const library = await page.evaluate((choice) => window.maker.occasionWords(choice.occasion, choice.language,
                                                                                 choice.person), row);
    assert.deepEqual(record.occasionWords.lines, library.lines, `${row.name}: the lines as text`);
    assert.equal(record.occasionWords.title, tool.get(140).toString('utf8'), `${row.name}: the title as text`);
    assert.ok(library.lines[0].includes(row.person), `${row.name}: the first line greets ${row.person}`);
    await page.close();

    // Opened back in an English maker: the occasion, the name and the words come back; a new name rewrites them.
    const { page: again } = await openMaker();
    const file = path.join(folder, `saved-${row.occasion}`, fs.readdirSync(path.join(folder, `saved-${row.occasion}`))[0]);
    await change(again, async () => (await again.$('#open-file')).uploadFile(file));
    assert.equal(await again.$eval('#occasion', (menu) => menu.value), row.occasion, `${row.name}: the occasion back`);
    assert.equal(await again.$eval('#name', (field) => field.value), row.person, `${row.name}: the name back`);
    assert.equal(await text(again, 'preview-title'), saved.get(140).toString('utf8'), `${row.name}: the title back`);
    await change(again, () => typeName(again, 'Lena'));
    const rewritten = await again.evaluate(() => window.maker.words());
    const expected = await again.evaluate((choice) => window.maker.occasionWords(choice.occasion, choice.language, 'Lena'), row);
    assert.deepEqual(rewritten, expected, `${row.name}: the words for Lena, in the saved page's language`);
    assert.equal(await text(again, 'preview-title'), expected.title);
    assert.deepEqual(again.errors, []);
    await again.close();
  }
});

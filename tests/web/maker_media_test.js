// The greeting maker with the media people bring: iPhone photos (HEIC, one
// stored on its side with its orientation noted, a 12-megapixel one, a
// damaged one), a PNG with transparent and half-transparent parts (as a
// photo and as the background: laid on white), and lines with characters no
// font draws or that are not characters, in two font setups of the browser:
// one where no font has 🥳 (U+1F973) and one with a small font made here
// that has it. maker.html is opened as file:// in headless Chromium, its
// controls found by their labels, files given to its pickers.
//
//   node tests/web/maker_media_test.js MAKER_HTML
//
// Needs heif-enc (libheif-examples), ImageMagick, exiftool and Python's
// fontTools (scripts/install-deps web). Waits on conditions only.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, watchPage, run } = require('./support.js');

const [makerPath] = process.argv.slice(2);
if (!makerPath) {
  console.error('usage: maker_media_test.js MAKER_HTML');
  process.exit(2);
}

const kWait = { timeout: 120000, polling: 50 };
const kParty = '\u{1F973}';

let folder;
let dataBlock;  // greeting/data_block.js

const at = (name) => path.join(folder, name);

// The pictures: a HEIC stored on its side (red above blue upright, 300 x 200,
// stored turned a quarter left with the EXIF note "turn right"), the same cut
// short, a 12-megapixel HEIC, and a PNG whose left half is transparent and
// whose right half is red at half opacity.
function makePictures() {
  run('convert', ['-size', '300x100', 'xc:#e02020', '-size', '300x100', 'xc:#2040e0', '-append', '-rotate', '-90',
                  '-quality', '95', at('side.jpg')]);
  run('exiftool', ['-q', '-overwrite_original', '-Orientation=6', '-n', at('side.jpg')]);
  run('heif-enc', ['-q', '90', '-o', at('IMG_side.HEIC'), at('side.jpg')]);
  const side = fs.readFileSync(at('IMG_side.HEIC'));
  fs.writeFileSync(at('IMG_cut.HEIC'), side.subarray(0, Math.floor(side.length * 0.7)));
  // The same stored picture with an irot (a quarter turn to the right) as
  // phones write it, its EXIF note left in: turned once, not twice.
  fs.writeFileSync(at('IMG_irot.HEIC'), withRotation(side, 3));
  run('convert', ['-size', '4000x3000', 'plasma:fractal', at('big.png')]);
  run('heif-enc', ['-q', '80', '-o', at('IMG_big.HEIC'), at('big.png')]);
  run('convert', ['-size', '128x256', 'xc:none', '-size', '128x256', 'xc:rgba(255,0,0,0.5)', '+append',
                  `PNG32:${at('clear.png')}`]);
}

// A HEIF file (as heif-enc writes it: one picture item, iloc version 0 with
// 4-byte offsets and lengths, base offsets of 0 or 4 bytes) with an irot property of
// quarterTurns (counterclockwise) added to its picture item.
function withRotation(heif, quarterTurns) {
  const box = (bytes, start, end, type) => {
    for (let at = start; at + 8 <= end; at += bytes.readUInt32BE(at)) {
      if (bytes.toString('latin1', at + 4, at + 8) === type) return { at, size: bytes.readUInt32BE(at) };
    }
    throw new Error(`no ${type} box`);
  };
  const meta = box(heif, 0, heif.length, 'meta');
  const iprp = box(heif, meta.at + 12, meta.at + meta.size, 'iprp');
  const ipco = box(heif, iprp.at + 8, iprp.at + iprp.size, 'ipco');
  const ipma = box(heif, iprp.at + 8, iprp.at + iprp.size, 'ipma');
  const iloc = box(heif, meta.at + 12, meta.at + meta.size, 'iloc');
  assert.equal(heif[iloc.at + 8], 0, 'iloc version 0');
  assert.equal(heif[iloc.at + 12], 0x44, '4-byte offsets and lengths');
  const baseSize = heif[iloc.at + 13] >> 4;
  assert.ok(baseSize === 0 || baseSize === 4, 'base offsets of 0 or 4 bytes');
  let properties = 0;
  for (let at = ipco.at + 8; at < ipco.at + ipco.size; at += heif.readUInt32BE(at)) properties++;
  const irot = Buffer.from([0, 0, 0, 9, 0x69, 0x72, 0x6f, 0x74, quarterTurns]);
  // ipma: version 0, one entry per item (item id, count, one byte per association).
  assert.equal(heif.readUInt32BE(ipma.at + 12), 1, 'one item with properties');
  const count = heif[ipma.at + 18];
  const entryEnd = ipma.at + 19 + count;
  const added = irot.length + 1;
  const out = Buffer.concat([heif.subarray(0, ipco.at + ipco.size), irot, heif.subarray(ipco.at + ipco.size, entryEnd),
                             Buffer.from([0x80 | (properties + 1)]), heif.subarray(entryEnd)]);
  const grow = (at, by) => out.writeUInt32BE(out.readUInt32BE(at) + by, at);
  grow(meta.at, added);
  grow(iprp.at, added);
  grow(ipco.at, irot.length);
  const ipmaAt = ipma.at + irot.length;  // ipma follows ipco
  grow(ipmaAt, 1);
  out[ipmaAt + 18] = count + 1;
  // Every extent's offset moves with the data after the meta box.
  const items = out.readUInt16BE(iloc.at + 14);
  for (let item = 0, at = iloc.at + 16; item < items; item++) {
    const baseAt = at + 4;
    const base = baseSize ? out.readUInt32BE(baseAt) : 0;
    if (base > meta.at) grow(baseAt, added);
    const extents = out.readUInt16BE(at + 4 + baseSize);
    at += 6 + baseSize;
    for (let extent = 0; extent < extents; extent++, at += 8) {
      if (base === 0 && out.readUInt32BE(at) > meta.at) grow(at, added);
    }
  }
  return out;
}

// A font that has 🥳 (a triangle) and nothing else, and a fontconfig setup
// of the system's fonts with it added.
function makeFontSetup() {
  const dir = at('fonts');
  fs.mkdirSync(dir);
  run('/usr/bin/python3', ['-c', `
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder(['.notdef', 'party'])
builder.setupCharacterMap({0x1F973: 'party'})
empty = TTGlyphPen(None).glyph()
pen = TTGlyphPen(None)
pen.moveTo((50, 0)); pen.lineTo((750, 0)); pen.lineTo((400, 700)); pen.closePath()
builder.setupGlyf({'.notdef': empty, 'party': pen.glyph()})
builder.setupHorizontalMetrics({'.notdef': (500, 0), 'party': (800, 50)})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({'familyName': 'Wobix Test Party', 'styleName': 'Regular'})
builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
builder.setupPost()
builder.save(${JSON.stringify(path.join(dir, 'party.ttf'))})
`]);
  const conf = path.join(dir, 'fonts.conf');
  fs.writeFileSync(conf, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>${dir}</dir>
  <cachedir>${path.join(dir, 'cache')}</cachedir>
</fontconfig>
`);
  return conf;
}

async function openMaker(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  watchPage(page);
  await page.goto(url.pathToFileURL(makerPath).href);
  await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
  await page.waitForFunction(() => window.maker.shownChange === window.maker.changes, kWait);
  return page;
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

// Waits until the photo list holds count pictures or the photos' alert
// speaks, and fails with the alert's sentence in the second case.
async function photosTaken(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#photo-list li').length === n ||
                                    document.getElementById('photos-alert').textContent !== '', kWait, count);
  assert.equal(await page.$eval('#photos-alert', (e) => e.textContent), '', 'no problem with the photos');
  assert.equal(await page.$$eval('#photo-list li', (items) => items.length), count);
}

async function setLines(page, text) {
  await page.$eval('#lines', (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

// The greeting's entries as the maker would save them, by id.
async function savedEntries(page) {
  const download = at(`downloads-${Date.now()}`);
  fs.mkdirSync(download);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: download, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    let name = null;
    session.on('Browser.downloadWillBegin', (event) => { name = event.suggestedFilename; });
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') resolve(name);
      if (event.state === 'canceled') reject(new Error('the download was cancelled'));
    });
  });
  await page.click('#save');
  const name = await done;
  await session.detach();
  const html = fs.readFileSync(path.join(download, name), 'utf8');
  const entries = await dataBlock.decodeDataBlock(dataBlock.pageDataText(html));
  return new Map(entries.map((entry) => [entry.id, Buffer.from(entry.bytes)]));
}

// A TGA's pixel (x, y from the top) as [r, g, b].
function tgaPixel(bytes, x, yFromTop) {
  const width = bytes.readUInt16LE(12), height = bytes.readUInt16LE(14);
  const offset = 18 + ((height - 1 - yFromTop) * width + x) * 3;
  return [bytes[offset + 2], bytes[offset + 1], bytes[offset]];
}

function assertNear(rgb, wanted, tolerance, what) {
  assert.ok(rgb.every((v, k) => Math.abs(v - wanted[k]) <= tolerance), `${what}: ${rgb} (wanted ${wanted})`);
}

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-maker-media-'));
  makePictures();
  dataBlock = await import(url.pathToFileURL(path.join(__dirname, '..', '..', 'greeting', 'data_block.js')).href);
});

test.after(() => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('HEIC photos are decoded in the page, upright; transparent parts are laid on white', async (t) => {
  const browser = await launchBrowser();
  try {
    const page = await openMaker(browser);
    await (await fileInput(page, 'Photos')).uploadFile(at('IMG_side.HEIC'), at('clear.png'), at('IMG_irot.HEIC'));
    await photosTaken(page, 3);
    await (await fileInput(page, 'Background')).uploadFile(at('clear.png'));
    await page.waitForFunction(() => !document.getElementById('background-reset').hidden, kWait);
    assert.equal(await page.$eval('#background-alert', (e) => e.textContent), '');
    await page.screenshot({ path: path.join(os.tmpdir(), 'wobix-maker-media-1280.png') });
    const entries = await savedEntries(page);
    // Slot 1 (121): the HEIC upright, red above blue; slot 2 (120): the PNG;
    // slot 3 (122): the HEIC with its irot, upright too.
    const cases = [
      { name: 'HEIC: red at the top', id: 121, x: 128, y: 30, rgb: [0xe0, 0x20, 0x20], tolerance: 40 },
      { name: 'HEIC: blue at the bottom', id: 121, x: 128, y: 225, rgb: [0x20, 0x40, 0xe0], tolerance: 40 },
      { name: 'HEIC turned by irot: red at the top', id: 122, x: 128, y: 30, rgb: [0xe0, 0x20, 0x20], tolerance: 40 },
      { name: 'HEIC turned by irot: blue at the bottom', id: 122, x: 128, y: 225, rgb: [0x20, 0x40, 0xe0], tolerance: 40 },
      { name: 'photo: transparent is white', id: 120, x: 40, y: 128, rgb: [255, 255, 255], tolerance: 2 },
      { name: 'photo: half-transparent red is pink', id: 120, x: 215, y: 128, rgb: [255, 128, 128], tolerance: 3 },
      { name: 'background: transparent is white', id: 107, x: 100, y: 300, rgb: [255, 255, 255], tolerance: 2 },
      { name: 'background: half-transparent red is pink', id: 107, x: 700, y: 300, rgb: [255, 128, 128], tolerance: 3 },
    ];
    for (const row of cases) assertNear(tgaPixel(entries.get(row.id), row.x, row.y), row.rgb, row.tolerance, row.name);

    // A 12-megapixel HEIC; then a damaged one, which changes nothing.
    for (let left = 2; left >= 1; left--) {
      await page.$$eval('#photo-list button', (buttons) => buttons.filter((b) => b.textContent === 'Remove')[0].click());
      await page.waitForFunction((n) => document.querySelectorAll('#photo-list li').length === n, kWait, left);
    }
    await (await fileInput(page, 'Photos')).uploadFile(at('IMG_big.HEIC'));
    await photosTaken(page, 2);
    t.diagnostic(`a 12-megapixel HEIC decoded and shrunk in ${Math.round(await page.evaluate(() => window.maker.decodeMilliseconds))} ms`);
    await page.waitForFunction(() => window.maker.shownChange === window.maker.changes, kWait);
    const changes = await page.evaluate(() => window.maker.changes);
    await (await fileInput(page, 'Photos')).uploadFile(at('IMG_cut.HEIC'));
    await page.waitForFunction(() => document.getElementById('photos-alert').textContent !== '', kWait);
    assert.equal(await page.$eval('#photos-alert', (e) => e.textContent),
                 'IMG_cut.HEIC: the HEIC picture is damaged and cannot be decoded.');
    assert.equal(await page.evaluate(() => window.maker.changes), changes, 'the greeting as it was');
    assert.equal(await page.$$eval('#photo-list li', (items) => items.length), 2);
    assert.deepEqual(page.requests.filter((r) => !/^(file|data|blob|about):/.test(r)), [], 'no network request');
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

// Lines with characters that are none or that no font draws, in two font setups.
const kLineCases = [
  { name: 'an emoji this browser\'s fonts lack', text: `Happy birthday!\nLet us party ${kParty}`,
    without: `Lines: line 2: no font here draws ${kParty} (U+1F973).`, with: '' },
  { name: 'an emoji a font here has (🎂)', text: 'Cake time \u{1F382}', without: '', with: '' },
  { name: 'a private-use character', text: 'cake \uE000', without: 'Lines: line 1: U+E000 is not a character (private use).',
    with: 'Lines: line 1: U+E000 is not a character (private use).' },
  { name: 'an unassigned code point', text: 'one\ntwo\n\u0378 and more', without: 'Lines: line 3: U+0378 is not a character (unassigned).',
    with: 'Lines: line 3: U+0378 is not a character (unassigned).' },
  { name: 'joiners and variation selectors draw nothing', text: 'Family \u{1F468}\u200D\u{1F469} \u2764\uFE0F', without: '', with: '' },
];

for (const setup of ['without', 'with']) {
  test(`lines: a character no font draws is refused by name (a font setup ${setup} ${kParty})`, async () => {
    const env = { ...process.env };
    if (setup === 'with') env.FONTCONFIG_FILE = makeFontSetupOnce();
    const browser = await launchBrowser({ env });
    try {
      const page = await openMaker(browser);
      for (const row of kLineCases) {
        await setLines(page, 'A line that fits');
        await page.waitForFunction(() => window.maker.shownChange === window.maker.changes, kWait);
        const changes = await page.evaluate(() => window.maker.changes);
        await setLines(page, row.text);
        const wanted = row[setup];
        // The lines are checked as they are typed: either the alert speaks or the greeting changes.
        await page.waitForFunction((n) => window.maker.changes > n ||
                                          document.getElementById('lines-alert').textContent !== '', kWait, changes);
        assert.equal(await page.$eval('#lines-alert', (e) => e.textContent), wanted, row.name);
        if (wanted) {
          assert.equal(await page.evaluate(() => window.maker.changes), changes, `${row.name}: the lines as they were`);
        }
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
    }
  });
}

let fontSetup = null;
function makeFontSetupOnce() {
  if (!fontSetup) fontSetup = makeFontSetup();
  return fontSetup;
}

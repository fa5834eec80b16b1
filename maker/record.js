// record: what a saved page carries for the maker to edit it again (the
// maker's record, resource 150: docs/data-block.md), and a page's greeting
// taken back into the maker. With a record, every part comes back as it was
// made: each photo and the background as a picture whose crop can move
// again, the lines as text, the title, the tune, occasion, name and language.
// Without one (a page from make web, make-greeting --web or an older maker),
// what differs from the built-in greeting comes back as it shows: the six
// slots' photos as pictures ("photo 3 from the page"), the background, the strips
// (their text is not in the page), the title and the tune.
//
//   const entry = await recordEntry(greeting, language);  // {id: 150, bytes}
//   const opened = await openedGreeting(pageEntries, builtInEntries);
//       // {greeting, fromRecord, language}; a damaged record: as a page without one
//
// Parts of the page a person has not changed keep their bytes: each
// restored picture carries the page's own file for the slot it shows in.

import * as rules from './rules.js';
import { decodePicture } from './pictures.js';
import { newGreeting, seedPhoto, seedBackground, seedStrips } from './greeting.js';
import { decodeMakerRecord, encodeMakerRecord, kResourceMakerRecord, kResourceBackground,
         kResourceTitle, kResourceTune } from '../greeting/data_block.js';

export const kPhotoKeep = 480;       // the shorter side a photo is kept at (a 4:3 photo: 640 x 480)
// The shorter side a background is kept at: the width the demo shows it at.
export const backgroundKeep = () => rules.backgroundWidth();
const kPhotoStoredSide = 640;        // the longer side of a photo in the record (2.5 times its slot)
const kBackgroundStoredSide = 1024;  // ... of the background
const kJpegQuality = 0.8;

// The picture as a JPEG whose longer side is at most side (made once).
async function storedJpeg(picture, side) {
  if (picture.stored) return picture.stored;
  const scale = Math.min(1, side / Math.max(picture.width, picture.height));
  const width = Math.max(1, Math.round(picture.width * scale));
  const height = Math.max(1, Math.round(picture.height * scale));
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture.bitmap, 0, 0, width, height);
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: kJpegQuality });
  picture.stored = new Uint8Array(await blob.arrayBuffer());
  return picture.stored;
}

// A picture's crop as fractions of its size (the same on any copy of it).
function relativeShift(picture) {
  return [picture.shift.x / picture.width, picture.shift.y / picture.height];
}

// The record of the greeting as it stands.
export async function recordEntry(greeting, language) {
  const pictures = [];
  const pictureOf = async (picture, side) => {
    pictures.push(await storedJpeg(picture, side));
    return pictures.length;
  };
  const photos = [];
  for (const picture of greeting.photos) {
    photos.push({ name: picture.name, pageNumber: picture.pageNumber ?? null,
                  picture: await pictureOf(picture, kPhotoStoredSide), shift: relativeShift(picture) });
  }
  let background = null;
  if (greeting.background) {
    const picture = greeting.background;
    background = { name: picture.name, fromPage: Boolean(picture.fromPage),
                   picture: await pictureOf(picture, kBackgroundStoredSide), shift: relativeShift(picture) };
  }
  const builtIn = [];
  if (greeting.photos.length === 0) builtIn.push('photos');
  if (!greeting.background) builtIn.push('background');
  if (greeting.lines.length === 0 && !greeting.pageStrips) builtIn.push('lines');
  if (greeting.title === '') builtIn.push('title');
  if (!greeting.tune) builtIn.push('tune');
  const data = {
    occasion: greeting.occasion,
    name: greeting.name,
    language,
    occasionWords: greeting.occasionWords,  // the built-in title and lines the page shows, null: data/'s
    builtIn,
    title: greeting.title,
    lines: greeting.pageStrips ? null : greeting.lines,
    photos,
    background,
    tune: greeting.tune ? { name: greeting.tune.name } : null,
  };
  return { id: kResourceMakerRecord, bytes: encodeMakerRecord({ data, pictures }) };
}

// A true-colour TGA (types 2, 24 or 32 bits, as the greeting's files are) as
// a bitmap; null for anything else.
async function tgaBitmap(bytes) {
  if (!bytes || bytes.length < 18) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const idLength = bytes[0], type = bytes[2], bits = bytes[16], topFirst = (bytes[17] & 0x20) !== 0;
  const width = view.getUint16(12, true), height = view.getUint16(14, true);
  const step = bits / 8;
  const start = 18 + idLength + (bytes[1] ? view.getUint16(5, true) * Math.ceil(bytes[7] / 8) : 0);
  if (type !== 2 || (bits !== 24 && bits !== 32) || width === 0 || height === 0 ||
      start + width * height * step > bytes.length) return null;
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = topFirst ? y : height - 1 - y;
    for (let x = 0; x < width; x++) {
      const from = start + (row * width + x) * step, to = (y * width + x) * 4;
      rgba[to] = bytes[from + 2];
      rgba[to + 1] = bytes[from + 1];
      rgba[to + 2] = bytes[from];
      rgba[to + 3] = 255;
    }
  }
  return createImageBitmap(new ImageData(rgba, width, height));
}

function same(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// A picture from the page's own file (no crop to move beyond it).
async function pagePicture(bytes, fields) {
  const bitmap = await tgaBitmap(bytes);
  if (!bitmap) return null;
  return { name: '', bitmap, width: bitmap.width, height: bitmap.height, shift: { x: 0, y: 0 }, ...fields };
}

function stripsOf(page) {
  const strips = [];
  for (let slot = 0; slot < rules.stripCount(); slot++) {
    const id = rules.stripResource(slot);
    if (page.has(id)) strips.push({ id, bytes: page.get(id) });
  }
  return strips;
}

function seedSlots(greeting, page) {
  for (let slot = 0; slot < rules.photoCount(); slot++) {
    const picture = greeting.photos[rules.photoOfSlot(slot, greeting.photos.length)];
    const bytes = page.get(rules.photoResource(slot));
    if (picture && bytes) seedPhoto(picture, slot, bytes);
  }
}

function tuneOf(bytes, name) {
  const checked = rules.checkTune(bytes);
  return checked.ok ? { name, bytes, ...checked } : null;
}

// The greeting a page's entries hold, over the built-in entries.
async function withoutRecord(page, builtIn, fileName) {
  const greeting = newGreeting([...builtIn.entries()].map(([id, bytes]) => ({ id, bytes })));
  const slotFiles = [];
  for (let slot = 0; slot < rules.photoCount(); slot++) slotFiles.push(page.get(rules.photoResource(slot)));
  const photosDiffer = slotFiles.some((bytes, slot) => bytes && !same(bytes, builtIn.get(rules.photoResource(slot))));
  if (photosDiffer) {
    // One photo per slot: a photo shown in two slots of other shapes has two
    // different files, so which slots share one cannot be told.
    const count = slotFiles.length;
    for (let i = 0; i < count; i++) {
      const picture = await pagePicture(slotFiles[i], { pageNumber: i + 1, fromPage: true });
      if (picture) greeting.photos.push(picture);
    }
    if (greeting.photos.length === count) seedSlots(greeting, page);
    else greeting.photos = [];
  }
  const background = page.get(kResourceBackground);
  if (background && !same(background, builtIn.get(kResourceBackground))) {
    greeting.background = await pagePicture(background, { fromPage: true });
    if (greeting.background) seedBackground(greeting.background, background);
  }
  const strips = stripsOf(page);
  if (strips.some((strip) => !same(strip.bytes, builtIn.get(strip.id)))) greeting.pageStrips = strips;
  const title = page.get(kResourceTitle);
  if (title && !same(title, builtIn.get(kResourceTitle))) greeting.title = new TextDecoder().decode(title);
  const tune = page.get(kResourceTune);
  if (tune && !same(tune, builtIn.get(kResourceTune))) greeting.tune = tuneOf(tune, fileName);
  return greeting;
}

const text = (value, otherwise = '') => (typeof value === 'string' ? value : otherwise);
const fraction = (value) => (Number.isFinite(value) ? Math.max(-1, Math.min(1, value)) : 0);

// A picture of the record, decoded as a picked one is.
async function recordPicture(part, pictures, keep) {
  const bytes = pictures[(part && Number.isInteger(part.picture) ? part.picture : 0) - 1];
  if (!bytes) return null;
  const name = text(part.name, 'photo.jpg');
  const picture = await decodePicture(new File([bytes], name || 'photo.jpg', { type: 'image/jpeg' }), keep);
  picture.name = name;
  picture.stored = bytes;
  const shift = Array.isArray(part.shift) ? part.shift : [];
  picture.shift = { x: fraction(shift[0]) * picture.width, y: fraction(shift[1]) * picture.height };
  return picture;
}

// The greeting the record describes, its untouched parts the page's own bytes.
async function fromRecord(record, page, builtIn, fileName) {
  const { data, pictures } = record;
  const greeting = newGreeting([...builtIn.entries()].map(([id, bytes]) => ({ id, bytes })));
  const builtInParts = Array.isArray(data.builtIn) ? data.builtIn : [];
  greeting.occasion = text(data.occasion, 'birthday') || 'birthday';
  greeting.name = text(data.name);
  for (const part of Array.isArray(data.photos) ? data.photos.slice(0, rules.photoCount()) : []) {
    const picture = await recordPicture(part, pictures, kPhotoKeep);
    if (!picture) continue;
    if (Number.isInteger(part.pageNumber)) picture.pageNumber = part.pageNumber;
    greeting.photos.push(picture);
  }
  seedSlots(greeting, page);
  if (data.background) {
    greeting.background = await recordPicture(data.background, pictures, backgroundKeep());
    if (greeting.background) {
      greeting.background.fromPage = Boolean(data.background.fromPage);
      seedBackground(greeting.background, page.get(kResourceBackground));
    }
  }
  if (Array.isArray(data.lines) && data.lines.length > 0) {
    greeting.lines = data.lines.map((line) => text(line));
    seedStrips(greeting, stripsOf(page));
  } else if (!builtInParts.includes('lines')) {
    greeting.pageStrips = stripsOf(page);
  }
  greeting.title = text(data.title);
  if (data.tune && page.has(kResourceTune)) {
    greeting.tune = tuneOf(page.get(kResourceTune), text(data.tune.name, fileName) || fileName);
  }
  return { greeting, language: text(data.language) };
}

// The greeting of a page's entries ([{id, bytes}]) over the built-in ones.
export async function openedGreeting(entries, builtInEntries, fileName) {
  const page = new Map(entries.map((entry) => [entry.id, entry.bytes]));
  const builtIn = new Map(builtInEntries.map((entry) => [entry.id, entry.bytes]));
  if (page.has(kResourceMakerRecord)) {
    let record = null;
    try {
      record = decodeMakerRecord(page.get(kResourceMakerRecord));
    } catch (error) {
      record = null;  // a damaged record: the page opens as one without it
    }
    if (record) return { ...(await fromRecord(record, page, builtIn, fileName)), fromRecord: true };
  }
  return { greeting: await withoutRecord(page, builtIn, fileName), fromRecord: false, language: '' };
}


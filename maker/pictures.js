// pictures: a person's photos and background as the greeting's files. The
// browser decodes (any format it knows, turned upright by the EXIF
// orientation) and shrinks at once, so a 48-megapixel photo is not kept at
// full size; the slot's crop comes from the rules, and the scaled crop
// becomes the TGA make-greeting would write.
//
//   const picture = await decodePicture(file, keep);  // throws Error(sentence)
//   photoTga(picture, slot)  /  backgroundTga(picture)
//
// A picture is {name, bitmap, width, height, shift: {x, y}}; shift moves the
// crop within the picture (-1..1 each way, 0 centred), set by dragging.

import * as rules from './rules.js';

// What kind of picture the file's first bytes say it is: 'heic', 'picture' or null.
async function pictureKind(file) {
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  const text = String.fromCharCode(...head);
  if (text.slice(4, 8) === 'ftyp') return /^(heic|heix|hevc|heim|heis|mif1|msf1)$/.test(text.slice(8, 12)) ? 'heic' : 'picture';
  const starts = (...bytes) => bytes.every((value, i) => head[i] === value);
  if (starts(0xFF, 0xD8, 0xFF) || starts(0x89, 0x50, 0x4E, 0x47) || text.startsWith('GIF8') || text.startsWith('BM') ||
      (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') || starts(0x00, 0x00, 0x01, 0x00)) {
    return 'picture';
  }
  return null;
}

// What a file that does not decode gets said about it.
async function undecodable(file) {
  let kind = null;
  try {
    kind = await pictureKind(file);
  } catch (error) {
    return `${file.name}: the file cannot be read.`;
  }
  if (kind === 'heic') return `${file.name}: this browser cannot decode HEIC pictures; save it as JPEG first.`;
  if (kind === 'picture') return `${file.name}: the picture is damaged or in a form this browser cannot decode.`;
  return `${file.name}: not a picture (JPEG, PNG, WebP, GIF or AVIF).`;
}

// Decodes the file upright and shrinks it until its shorter side is keep
// pixels (never enlarged). Throws an Error with one sentence.
export async function decodePicture(file, keep) {
  let full;
  try {
    full = await createImageBitmap(file, { imageOrientation: 'from-image' });
  } catch (error) {
    throw new Error(await undecodable(file));
  }
  const { width, height } = full;
  if (rules.pictureTooLarge(width, height)) {
    full.close();
    throw new Error(`${file.name}: the picture is ${width} x ${height} pixels; ${rules.pictureLimit()}.`);
  }
  const scale = keep / Math.min(width, height);
  let bitmap = full;
  if (scale < 1) {
    try {
      bitmap = await createImageBitmap(full, {
        resizeWidth: Math.max(1, Math.ceil(width * scale)),
        resizeHeight: Math.max(1, Math.ceil(height * scale)),
        resizeQuality: 'high',
      });
    } finally {
      full.close();
    }
  }
  return { name: file.name, bitmap, width: bitmap.width, height: bitmap.height, shift: { x: 0, y: 0 } };
}

// The crop of picture for a slot of width x shownHeight drawn at width x height.
function cropped(picture, width, height, shownHeight) {
  const part = rules.crop(picture.width, picture.height, width, shownHeight, picture.shift);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture.bitmap, part.left, part.top, part.width, part.height, 0, 0, width, height);
  return context.getImageData(0, 0, width, height).data;
}

// The file of photo slot (0..5) showing the picture.
export function photoTga(picture, slot) {
  const size = rules.photoSize();
  return rules.pictureTga(cropped(picture, size, size, rules.photoShownHeight(slot)), size, size);
}

export function backgroundTga(picture) {
  const width = rules.backgroundWidth(), height = rules.backgroundHeight();
  return rules.pictureTga(cropped(picture, width, height, height), width, height);
}

// Draws what the slot shows of the picture into a canvas (a thumbnail in the
// slot's shape) and returns the crop, for dragging.
export function drawSlot(canvas, picture, slot) {
  const size = rules.photoSize();
  const shown = rules.photoShownHeight(slot);
  const part = rules.crop(picture.width, picture.height, size, shown, picture.shift);
  const context = canvas.getContext('2d');
  context.imageSmoothingQuality = 'high';
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.drawImage(picture.bitmap, part.left, part.top, part.width, part.height, 0, 0, canvas.width, canvas.height);
  return part;
}

// The shift after dragging by (dx, dy) canvas pixels on a thumbnail of
// canvasWidth showing part of the picture: the picture follows the pointer.
export function dragShift(picture, part, canvasWidth, dx, dy) {
  const scale = part.width / canvasWidth;  // picture pixels per canvas pixel
  const roomX = (picture.width - part.width) / 2, roomY = (picture.height - part.height) / 2;
  const clamp = (v) => Math.max(-1, Math.min(1, v));
  return {
    x: roomX > 0 ? clamp(picture.shift.x - (dx * scale) / roomX) : 0,
    y: roomY > 0 ? clamp(picture.shift.y - (dy * scale) / roomY) : 0,
  };
}

// pictures: a person's photos and background as the greeting's files. The
// browser decodes (any format it knows, turned upright by the EXIF
// orientation; a large JPEG at a fraction of its size as it decodes) and
// shrinks at once, so a 48-megapixel photo is not kept at full size; the slot's crop comes from the rules, and the scaled crop
// becomes the TGA make-greeting would write.
//
//   const picture = await decodePicture(file, keep);  // throws Error(sentence)
//   photoTga(picture, slot)  /  backgroundTga(picture)
//
// A picture is {name, bitmap, width, height, shift: {x, y}}; shift moves the
// crop within the picture (in its pixels, 0 centred), set by dragging.

import * as rules from './rules.js';

// What kind of picture the file's first bytes say it is: 'heic', 'jpeg', 'picture' or null.
async function pictureKind(file) {
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  const text = String.fromCharCode(...head);
  if (text.slice(4, 8) === 'ftyp') return /^(heic|heix|hevc|heim|heis|mif1|msf1)$/.test(text.slice(8, 12)) ? 'heic' : 'picture';
  const starts = (...bytes) => bytes.every((value, i) => head[i] === value);
  if (starts(0xFF, 0xD8, 0xFF)) return 'jpeg';
  if (starts(0x89, 0x50, 0x4E, 0x47) || text.startsWith('GIF8') || text.startsWith('BM') ||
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
  if (kind === 'picture' || kind === 'jpeg') return `${file.name}: the picture is damaged or in a form this browser cannot decode.`;
  return `${file.name}: not a picture (JPEG, PNG, WebP, GIF or AVIF).`;
}

// The picture's size upright (EXIF orientation applied), read without
// decoding its pixels; null when the browser cannot read it.
async function uprightSize(file) {
  const image = new Image();
  const address = URL.createObjectURL(file);
  try {
    image.src = address;
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = reject;
    });
    return { width: image.naturalWidth, height: image.naturalHeight };
  } catch (error) {
    return null;
  } finally {
    URL.revokeObjectURL(address);
  }
}

// A JPEG decoded at a fraction of its size (the decoder's eighths, at least
// scale), upright; null where the browser cannot. Decoding a 48-megapixel
// photo at an eighth takes a fifth of the time of decoding it whole.
async function decodeJpegScaled(file, size, scale) {
  if (typeof ImageDecoder === 'undefined') return null;
  let decoder = null, frame = null;
  try {
    if (!(await ImageDecoder.isTypeSupported('image/jpeg'))) return null;
    // The decoder rounds the scale down to an eighth and may compare either
    // side: asking an eighth more on both sides keeps at least scale.
    const side = Math.ceil(Math.max(size.width, size.height) * Math.min(1, scale + 1 / 8));
    decoder = new ImageDecoder({ data: file.stream(), type: 'image/jpeg', desiredWidth: side, desiredHeight: side });
    frame = (await decoder.decode()).image;
    return await createImageBitmap(frame);  // turned as the frame says (its EXIF orientation)
  } catch (error) {
    return null;
  } finally {
    if (frame) frame.close();
    if (decoder) decoder.close();
  }
}

// Decodes the file upright and shrinks it until its shorter side is keep
// pixels (never enlarged). Throws an Error with one sentence.
export async function decodePicture(file, keep) {
  const size = await uprightSize(file);
  if (size && rules.pictureTooLarge(size.width, size.height)) {
    throw new Error(`${file.name}: the picture is ${size.width} x ${size.height} pixels; ${rules.pictureLimit()}.`);
  }
  let full = null;
  if (size && keep / Math.min(size.width, size.height) <= 0.5 && (await pictureKind(file)) === 'jpeg') {
    full = await decodeJpegScaled(file, size, keep / Math.min(size.width, size.height));
  }
  try {
    if (!full) full = await createImageBitmap(file, { imageOrientation: 'from-image' });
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

// The picture's shift after dragging its thumbnail (canvasWidth wide, the
// slot's shape) by (dx, dy) canvas pixels: the picture follows the pointer.
export function dragShift(picture, slot, canvasWidth, dx, dy) {
  const scale = rules.photoSize() / canvasWidth;  // slot pixels per canvas pixel
  return rules.dragPhotoShift(picture.width, picture.height, slot, dx * scale, dy * scale, picture.shift);
}

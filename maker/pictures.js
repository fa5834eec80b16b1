// pictures: a person's photos and background as the greeting's files. The
// browser decodes (any format it knows, turned upright by the EXIF
// orientation; a large JPEG at a fraction of its size as it decodes; HEIC and
// HEIF, which browsers do not decode, through libheif as WebAssembly, turned
// upright by their irot/imir transformations or else their EXIF
// orientation) and shrinks at once, so a 48-megapixel photo is not kept at full size; the slot's crop comes from the rules, and the scaled crop
// becomes the TGA make-greeting would write.
//
//   const picture = await decodePicture(file, keep);  // throws Error(sentence)
//   photoTga(picture, slot)  /  backgroundTga(picture)
//
// A picture is {name, bitmap, width, height, shift: {x, y}}; shift moves the
// crop within the picture (in its pixels, 0 centred), set by dragging.

import createLibheif from 'libheif-js/libheif-wasm/libheif-bundle.mjs';  // libheif + libde265 as WebAssembly, inline
import * as rules from './rules.js';

// What this module says, in one place (the maker's translations take them over).
export const kWords = {
  cannotRead: (name) => `${name}: the file cannot be read.`,
  damagedHeic: (name) => `${name}: the HEIC picture is damaged and cannot be decoded.`,
  damaged: (name) => `${name}: the picture is damaged or in a form this browser cannot decode.`,
  notPicture: (name) => `${name}: not a picture (JPEG, PNG, WebP, GIF or AVIF).`,
  tooLarge: (name, width, height, limit) => `${name}: the picture is ${width} x ${height} pixels; ${limit}.`,
};

let libheif = null;  // made at the first HEIC picture (its WebAssembly compiles then)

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
    return kWords.cannotRead(file.name);
  }
  if (kind === 'heic') return kWords.damagedHeic(file.name);
  if (kind === 'picture' || kind === 'jpeg') return kWords.damaged(file.name);
  return kWords.notPicture(file.name);
}

// The boxes (ISO base media file format) in bytes from start to end: [{type, start, end}]
// of their contents; a box that runs past end ends the list.
function boxes(bytes, start, end) {
  const found = [];
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = start; at + 8 <= end;) {
    let size = view.getUint32(at);
    let header = 8;
    if (size === 1 && at + 16 <= end) {
      size = Number(view.getBigUint64(at + 8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < header || at + size > end) break;
    found.push({ type: String.fromCharCode(...bytes.subarray(at + 4, at + 8)), start: at + header, end: at + size });
    at += size;
  }
  return found;
}

// Whether the HEIF file's item properties hold a rotation or a mirroring
// (irot, imir), which the decoder applies; its EXIF orientation is then not used.
function heifTransformed(bytes) {
  const meta = boxes(bytes, 0, bytes.length).find((box) => box.type === 'meta');
  if (!meta) return false;
  const iprp = boxes(bytes, meta.start + 4, meta.end).find((box) => box.type === 'iprp');  // meta: a full box
  const ipco = iprp && boxes(bytes, iprp.start, iprp.end).find((box) => box.type === 'ipco');
  return !!ipco && boxes(bytes, ipco.start, ipco.end).some((box) => box.type === 'irot' || box.type === 'imir');
}

// Where the HEIF file's Exif item lies: {start, end} of its first extent in
// the file (the meta box's iinf names the item, its iloc places it), or null.
function heifExifItem(bytes, meta) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const children = boxes(bytes, meta.start + 4, meta.end);
  const iinf = children.find((box) => box.type === 'iinf');
  const iloc = children.find((box) => box.type === 'iloc');
  if (!iinf || !iloc) return null;
  let exifId = -1;
  const entriesAt = iinf.start + 4 + (bytes[iinf.start] === 0 ? 2 : 4);
  for (const infe of boxes(bytes, entriesAt, iinf.end)) {
    const version = bytes[infe.start];
    if (infe.type !== 'infe' || version < 2) continue;
    const id = version === 2 ? view.getUint16(infe.start + 4) : view.getUint32(infe.start + 4);
    const typeAt = infe.start + 4 + (version === 2 ? 2 : 4) + 2;
    if (typeAt + 4 <= infe.end && String.fromCharCode(...bytes.subarray(typeAt, typeAt + 4)) === 'Exif') exifId = id;
  }
  if (exifId < 0) return null;
  const version = bytes[iloc.start];
  const sizes = bytes[iloc.start + 4], more = bytes[iloc.start + 5];
  const offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
  const indexSize = version === 1 || version === 2 ? more & 15 : 0;
  const read = (at, size) => (size === 0 ? 0 : size === 4 ? view.getUint32(at) : size === 8 ? Number(view.getBigUint64(at)) : -1);
  let at = iloc.start + 6;
  const count = version < 2 ? view.getUint16(at) : view.getUint32(at);
  at += version < 2 ? 2 : 4;
  for (let item = 0; item < count && at < iloc.end; item++) {
    const id = version < 2 ? view.getUint16(at) : view.getUint32(at);
    at += version < 2 ? 2 : 4;
    if (version === 1 || version === 2) at += 2;  // construction method
    at += 2;  // data reference index
    const base = read(at, baseSize);
    at += baseSize;
    const extents = view.getUint16(at);
    at += 2;
    for (let extent = 0; extent < extents; extent++) {
      at += indexSize;
      const offset = read(at, offsetSize), length = read(at + offsetSize, lengthSize);
      at += offsetSize + lengthSize;
      if (id === exifId && extent === 0) {
        if (base < 0 || offset < 0 || length < 0) return null;
        const start = base + offset;
        return { start, end: length === 0 ? bytes.length : Math.min(bytes.length, start + length) };
      }
    }
  }
  return null;
}

// The EXIF orientation (1 to 8) in a HEIF file's Exif item, 1 when there is none.
function heifExifOrientation(bytes) {
  try {
    const meta = boxes(bytes, 0, bytes.length).find((box) => box.type === 'meta');
    const item = meta && heifExifItem(bytes, meta);
    if (!item || item.start + 4 > item.end) return 1;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const tiff = item.start + 4 + view.getUint32(item.start);  // the item starts with the TIFF header's offset
    if (tiff + 8 > item.end) return 1;
    const order = String.fromCharCode(bytes[tiff], bytes[tiff + 1]);
    if (order !== 'MM' && order !== 'II') return 1;
    const little = order === 'II';
    const ifd = tiff + view.getUint32(tiff + 4, little);
    if (ifd + 2 > item.end) return 1;
    const count = view.getUint16(ifd, little);
    for (let i = 0; i < count && ifd + 2 + i * 12 + 12 <= item.end; i++) {
      const entry = ifd + 2 + i * 12;
      if (view.getUint16(entry, little) === 0x0112) {
        const value = view.getUint16(entry + 8, little);
        return value >= 1 && value <= 8 ? value : 1;
      }
    }
  } catch (error) {
    // A RangeError: a box that says it is longer than the file. No orientation then.
  }
  return 1;
}

// The bitmap turned as EXIF orientation asks (2 to 8; 1 as it is).
async function oriented(bitmap, orientation) {
  if (orientation <= 1 || orientation > 8) return bitmap;
  const { width, height } = bitmap;
  const sideways = orientation >= 5;
  const canvas = new OffscreenCanvas(sideways ? height : width, sideways ? width : height);
  const context = canvas.getContext('2d');
  // Each orientation as the transform that maps the stored picture upright.
  const transforms = {
    2: [-1, 0, 0, 1, width, 0], 3: [-1, 0, 0, -1, width, height], 4: [1, 0, 0, -1, 0, height],
    5: [0, 1, 1, 0, 0, 0], 6: [0, 1, -1, 0, height, 0], 7: [0, -1, -1, 0, height, width], 8: [0, -1, 1, 0, 0, width],
  };
  context.setTransform(...transforms[orientation]);
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return createImageBitmap(canvas);
}

// A HEIC or HEIF picture decoded upright (its primary image); null when it
// cannot be decoded. Throws when it is larger than a picture may be.
async function decodeHeic(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new Error(kWords.cannotRead(file.name));
  }
  if (!libheif) libheif = createLibheif();
  const decoder = new libheif.HeifDecoder();
  let images = [];
  try {
    images = decoder.decode(bytes) || [];
    const image = images.find((candidate) => candidate.is_primary && candidate.is_primary()) || images[0];
    if (!image) return null;
    const width = image.get_width(), height = image.get_height();  // after its transformations
    if (rules.pictureTooLarge(width, height)) {
      throw Object.assign(new Error(kWords.tooLarge(file.name, width, height, rules.pictureLimit())), { heicTooLarge: true });
    }
    const pixels = new ImageData(width, height);
    const shown = await new Promise((resolve) => image.display(pixels, resolve));
    if (!shown) return null;
    const bitmap = await createImageBitmap(pixels);
    return heifTransformed(bytes) ? bitmap : await oriented(bitmap, heifExifOrientation(bytes));
  } catch (error) {
    if (error.heicTooLarge) throw error;
    return null;  // the decoder's own failure: a damaged file
  } finally {
    for (const image of images) image.free();
    if (decoder.decoder) libheif.heif_context_free(decoder.decoder);
  }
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
    throw new Error(kWords.tooLarge(file.name, size.width, size.height, rules.pictureLimit()));
  }
  let full = null;
  if (!size && (await pictureKind(file)) === 'heic') {
    full = await decodeHeic(file);
    if (!full) throw new Error(kWords.damagedHeic(file.name));
  }
  if (!full && size && keep / Math.min(size.width, size.height) <= 0.5 && (await pictureKind(file)) === 'jpeg') {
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
    throw new Error(kWords.tooLarge(file.name, width, height, rules.pictureLimit()));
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

// The crop of picture for a slot of width x shownHeight drawn at width x
// height, laid on white: the greeting's pictures have no transparency, and a
// transparent or half-transparent part shows white through it, as in make-greeting.
function cropped(picture, width, height, shownHeight) {
  const part = rules.crop(picture.width, picture.height, width, shownHeight, picture.shift);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.fillStyle = '#fff';
  context.fillRect(0, 0, width, height);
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
  context.fillStyle = '#fff';  // laid on white, as the greeting gets it
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(picture.bitmap, part.left, part.top, part.width, part.height, 0, 0, canvas.width, canvas.height);
  return part;
}

// The picture's shift after dragging its thumbnail (canvasWidth wide, the
// slot's shape) by (dx, dy) canvas pixels: the picture follows the pointer.
export function dragShift(picture, slot, canvasWidth, dx, dy) {
  const scale = rules.photoSize() / canvasWidth;  // slot pixels per canvas pixel
  return rules.dragPhotoShift(picture.width, picture.height, slot, dx * scale, dy * scale, picture.shift);
}

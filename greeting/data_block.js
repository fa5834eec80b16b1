// data_block.js: the greeting's data block in JavaScript, for the page, the
// maker page and node scripts (docs/data-block.md has the format). The one
// other codec is C++ (greeting/greeting_data.h, greeting/greeting_page.h);
// both write the same block and refuse the same things with the same sentence.
//
//   const text = await encodeDataBlock([{id: 102, bytes}, ...]);  // base64 text
//   const entries = await decodeDataBlock(text, kDataBlockMaxBytes);
//   const html2 = replacePageDataText(html, text);                 // a new page
//
// The block: "WBXD", a little-endian 32-bit count, count pairs of 32-bit id
// and size, then the resources' bytes back to back in that order (ascending
// id when written here); in a page gzip-compressed, then base64, inside
//   <script type="application/octet-stream" id="wobix-data">TEXT</script>
// Needs CompressionStream and DecompressionStream (Chromium 80+, Firefox 113+,
// Safari 16.4+, Node.js 18+). Failures throw an Error whose message is one
// sentence; nothing else is thrown.

// The resource ids of a greeting (greeting_data.h has their meaning).
export const kResourceTune = 102;
export const kResourceMask = 106;
export const kResourceBackground = 107;
export const kResourcePhotoFirst = 120;
export const kResourceStripFirst = 126;
export const kResourceTitle = 140;
export const kKnownResourceIds = Object.freeze([
  102, 106, 107, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 140,
]);
// The maker's record (greeting/maker_record.h): optional, in a page only.
export const kResourceMakerRecord = 150;
const kBlockResourceIds = Object.freeze([...kKnownResourceIds, kResourceMakerRecord]);
export const kMakerRecordMaxBytes = 4 * 1024 * 1024;
export const kMakerRecordMaxParts = 8;
export const kMakerRecordTextMaxBytes = 64 * 1024;
// The largest block a reader takes: the largest greeting (5.7 MB of pictures
// and lettering, a 16 MiB tune) with room to spare.
export const kDataBlockMaxBytes = 24 * 1024 * 1024;

// A resource's file name in a data folder ("102.xm", "120.tga", "140.txt"),
// or null for an unknown id.
export function resourceFileName(id) {
  if (!kKnownResourceIds.includes(id)) return null;
  const extension = {102: '.xm', 106: '.raw', 140: '.txt'}[id] ?? '.tga';
  return `${id}${extension}`;
}

const kPageDataStart = '<script type="application/octet-stream" id="wobix-data">';
const kPageDataEnd = '</script>';
const kAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

// The sentences, word for word those of the C++ codec.
const kCut = 'the data block is cut short';
const kMagic = 'the data block does not start with WBXD';
const kTrailing = 'the data block has bytes after its last resource';
const kBase64 = 'the data block is not base64 text';
const kPacked = 'the data block\'s gzip stream is cut short or damaged';
const unknownId = (id) => `the data block holds resource ${id}, which no greeting has`;
const duplicateId = (id) => `the data block holds resource ${id} twice`;
const tooLarge = (limit) => `the data block unpacks to more than ${limit} bytes`;

// The uncompressed block of the entries, in ascending id order.
export function encodeBlockBytes(entries) {
  const sorted = [...entries].sort((a, b) => a.id - b.id);
  let total = 8;
  for (let i = 0; i < sorted.length; i++) {
    if (!kBlockResourceIds.includes(sorted[i].id)) throw new Error(unknownId(sorted[i].id));
    if (i > 0 && sorted[i].id === sorted[i - 1].id) throw new Error(duplicateId(sorted[i].id));
    total += 8 + sorted[i].bytes.length;
  }
  if (total > kDataBlockMaxBytes) {
    throw new Error(`the data block would be ${total} bytes, more than ${kDataBlockMaxBytes}`);
  }
  const block = new Uint8Array(total);
  const view = new DataView(block.buffer);
  block.set([0x57, 0x42, 0x58, 0x44], 0);  // WBXD
  view.setUint32(4, sorted.length, true);
  let offset = 8 + sorted.length * 8;
  sorted.forEach((entry, i) => {
    view.setUint32(8 + i * 8, entry.id, true);
    view.setUint32(12 + i * 8, entry.bytes.length, true);
    block.set(entry.bytes, offset);
    offset += entry.bytes.length;
  });
  return block;
}

// The entries of an uncompressed block, in its order (each a copy).
export function decodeBlockBytes(block) {
  const magic = [0x57, 0x42, 0x58, 0x44];
  for (let i = 0; i < 4; i++) {
    if (i >= block.length) throw new Error(kCut);
    if (block[i] !== magic[i]) throw new Error(kMagic);
  }
  if (block.length < 8) throw new Error(kCut);
  const view = new DataView(block.buffer, block.byteOffset, block.byteLength);
  const count = view.getUint32(4, true);
  if (8 + count * 8 > block.length) throw new Error(kCut);
  const ids = [];
  for (let i = 0; i < count; i++) {
    const id = view.getUint32(8 + i * 8, true);
    if (!kBlockResourceIds.includes(id)) throw new Error(unknownId(id));
    if (ids.includes(id)) throw new Error(duplicateId(id));
    ids.push(id);
  }
  let offset = 8 + count * 8;
  const entries = [];
  for (let i = 0; i < count; i++) {
    const size = view.getUint32(12 + i * 8, true);
    if (offset + size > block.length) throw new Error(kCut);
    entries.push({id: ids[i], bytes: block.slice(offset, offset + size)});
    offset += size;
  }
  if (offset !== block.length) throw new Error(kTrailing);
  return entries;
}

// Base64 by the platform's btoa, a chunk at a time (a multiple of three bytes,
// so only the last chunk pads): a character at a time took a tenth of a
// second per megabyte.
function toBase64(bytes) {
  const kChunk = 3 * 8192;
  const parts = [];
  for (let i = 0; i < bytes.length; i += kChunk) {
    parts.push(btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + kChunk))));
  }
  return parts.join('');
}

const kValue = (() => {
  const table = new Int8Array(256).fill(-1);
  for (let i = 0; i < 64; i++) table[kAlphabet.charCodeAt(i)] = i;
  return table;
})();

// Base64 with ASCII white space anywhere and one or two '=' at the end only.
function fromBase64(text) {
  const clean = text.replace(/[ \t\n\r\f]/g, '');
  if (clean.length % 4 !== 0) throw new Error(kBase64);
  let padding = 0;
  while (padding < 2 && padding < clean.length && clean[clean.length - 1 - padding] === '=') padding++;
  const bytes = new Uint8Array(clean.length / 4 * 3 - padding);
  let group = 0;
  let out = 0;
  for (let i = 0; i < clean.length - padding; i++) {
    const code = clean.charCodeAt(i);
    const value = code < 256 ? kValue[code] : -1;
    if (value < 0) throw new Error(kBase64);
    group = (group << 6) | value;
    if (i % 4 === 3) {
      bytes[out++] = (group >> 16) & 255;
      bytes[out++] = (group >> 8) & 255;
      bytes[out++] = group & 255;
      group = 0;
    }
  }
  if (padding === 2) bytes[out++] = (group >> 4) & 255;
  if (padding === 1) {
    bytes[out++] = (group >> 10) & 255;
    bytes[out++] = (group >> 2) & 255;
  }
  return bytes;
}

async function gzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The compressed bytes go into the decompressor in pieces this small, each
// only when the output of the one before has been read: a piece of gzip
// unpacks to at most about a thousand times its size, so a page whose block
// is a bomb (gigabytes of zeros) costs a few megabytes more, not gigabytes.
const kGunzipPieceBytes = 4096;

// One gzip member, at most limit bytes unpacked: reading stops, and the
// decompressor is cancelled, as soon as the output passes the limit.
async function gunzip(bytes, limit) {
  const stream = new DecompressionStream('gzip');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let stopped = false;
  // Feeds one piece at a time: writer.ready waits for the reader to take
  // what the last piece gave.
  const feeding = (async () => {
    for (let at = 0; at < bytes.length && !stopped; at += kGunzipPieceBytes) {
      await writer.ready;
      await writer.write(bytes.subarray(at, at + kGunzipPieceBytes));
    }
    if (!stopped) await writer.close();
  })();
  feeding.catch(() => {});  // its failure is the reader's too, and said there
  const chunks = [];
  let total = 0;
  for (;;) {
    let part;
    try {
      part = await reader.read();
    } catch (error) {
      stopped = true;
      throw new Error(kPacked);
    }
    if (part.done) break;
    total += part.value.length;
    if (total > limit) {
      stopped = true;
      chunks.length = 0;
      reader.cancel().catch(() => {});
      throw new Error(tooLarge(limit));
    }
    chunks.push(part.value);
  }
  const block = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    block.set(chunk, offset);
    offset += chunk.length;
  }
  return block;
}

// The page's text of the entries: the block, gzip-compressed, in base64.
export async function encodeDataBlock(entries) {
  return toBase64(await gzip(encodeBlockBytes(entries)));
}

// The entries ({id, bytes: Uint8Array}) of a page's text, at most limit bytes
// unpacked (kDataBlockMaxBytes when not given).
export async function decodeDataBlock(text, limit = kDataBlockMaxBytes) {
  return decodeBlockBytes(await gunzip(fromBase64(text), limit));
}

// The text inside a page's data element without surrounding white space, or
// null when the page has none.
export function pageDataText(html) {
  const start = html.indexOf(kPageDataStart);
  if (start < 0) return null;
  const end = html.indexOf(kPageDataEnd, start + kPageDataStart.length);
  if (end < 0) return null;
  return html.slice(start + kPageDataStart.length, end).replace(/^[ \t\n\r\f]+|[ \t\n\r\f]+$/g, '');
}

// The page with its data element's text replaced, or null when it has none.
export function replacePageDataText(html, text) {
  const start = html.indexOf(kPageDataStart);
  if (start < 0) return null;
  const from = start + kPageDataStart.length;
  const end = html.indexOf(kPageDataEnd, from);
  if (end < 0) return null;
  return html.slice(0, from) + text + html.slice(end);
}

// The page with its <title> text replaced by the title (HTML-escaped), or
// null when it has no <title>.
export function replacePageTitle(html, title) {
  const start = html.indexOf('<title>');
  const end = start < 0 ? -1 : html.indexOf('</title>', start);
  if (end < 0) return null;
  const escaped = title.replace(/[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#39;'})[c]);
  return html.slice(0, start + 7) + escaped + html.slice(end);
}

// The maker's record ------------------------------------------------------------------
// "WBXM", a 32-bit count (1 + pictures), count 32-bit sizes, then part 0 (the
// UTF-8 JSON text) and the pictures back to back. The sentences are word for
// word those of greeting/maker_record.cpp; the JSON check is this codec's own.
const kRecordCut = 'the maker\'s record is cut short';
const kRecordMagic = 'the maker\'s record does not start with WBXM';
const kRecordTrailing = 'the maker\'s record has bytes after its last part';
const kRecordNotUtf8 = 'the maker\'s record\'s text is not UTF-8';
const kRecordNotJson = 'the maker\'s record\'s text is not a JSON object';
const recordTooLarge = () => `the maker's record is larger than ${kMakerRecordMaxBytes} bytes`;
const recordTextTooLarge = () => `the maker's record's text is larger than ${kMakerRecordTextMaxBytes} bytes`;
const recordParts = (count) => `the maker's record holds ${count} parts, at most ${kMakerRecordMaxParts}`;

// The record's bytes of {data (an object, written as JSON), pictures: [Uint8Array]}.
export function encodeMakerRecord({ data, pictures = [] }) {
  const count = 1 + pictures.length;
  if (count > kMakerRecordMaxParts) throw new Error(recordParts(count));
  const text = new TextEncoder().encode(JSON.stringify(data));
  if (text.length > kMakerRecordTextMaxBytes) throw new Error(recordTextTooLarge());
  const parts = [text, ...pictures];
  const total = 8 + 4 * count + parts.reduce((sum, part) => sum + part.length, 0);
  if (total > kMakerRecordMaxBytes) throw new Error(recordTooLarge());
  const bytes = new Uint8Array(total);
  const view = new DataView(bytes.buffer);
  bytes.set([0x57, 0x42, 0x58, 0x4D], 0);  // WBXM
  view.setUint32(4, count, true);
  let offset = 8 + 4 * count;
  parts.forEach((part, i) => {
    view.setUint32(8 + 4 * i, part.length, true);
    bytes.set(part, offset);
    offset += part.length;
  });
  return bytes;
}

// {data, pictures} of the record's bytes; throws an Error with one sentence.
export function decodeMakerRecord(bytes) {
  if (bytes.length > kMakerRecordMaxBytes) throw new Error(recordTooLarge());
  const magic = [0x57, 0x42, 0x58, 0x4D];
  for (let i = 0; i < 4; i++) {
    if (i >= bytes.length) throw new Error(kRecordCut);
    if (bytes[i] !== magic[i]) throw new Error(kRecordMagic);
  }
  if (bytes.length < 8) throw new Error(kRecordCut);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(4, true);
  if (count === 0 || count > kMakerRecordMaxParts) throw new Error(recordParts(count));
  if (8 + 4 * count > bytes.length) throw new Error(kRecordCut);
  let offset = 8 + 4 * count;
  const parts = [];
  for (let i = 0; i < count; i++) {
    const size = view.getUint32(8 + 4 * i, true);
    if (offset + size > bytes.length) throw new Error(kRecordCut);
    parts.push(bytes.slice(offset, offset + size));
    offset += size;
  }
  if (offset !== bytes.length) throw new Error(kRecordTrailing);
  if (parts[0].length > kMakerRecordTextMaxBytes) throw new Error(recordTextTooLarge());
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(parts[0]);
  } catch (error) {
    throw new Error(kRecordNotUtf8);
  }
  let data;
  try {
    data = JSON.parse(text);
  } catch (error) {
    throw new Error(kRecordNotJson);
  }
  if (data === null || typeof data !== 'object' || Array.isArray(data)) throw new Error(kRecordNotJson);
  return { data, pictures: parts.slice(1) };
}

// A greeting page's resources from its data block: gzip, base64, and inside
// "WBXD", a little-endian 32-bit count, count pairs of 32-bit id and size,
// then the resources' bytes back to back in that order (the layout
// scripts/pack-web-data writes and the greeting page reads).
//
// Use: const entries = await readDataBlock(text); -> [{id, bytes}]; a block
// that is not one throws an Error saying so in one sentence.
const kMagic = [0x57, 0x42, 0x58, 0x44];  // "WBXD"
const kMaxEntries = 64;

export async function readDataBlock(text) {
  let packed;
  try {
    packed = Uint8Array.from(atob(String(text).trim()), (c) => c.charCodeAt(0));
  } catch {
    throw new Error('The greeting\u2019s data is not base64 text.');
  }
  let block;
  try {
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    block = new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    throw new Error('The greeting\u2019s data is damaged (not gzip).');
  }
  const view = new DataView(block.buffer, block.byteOffset, block.byteLength);
  if (block.length < 8 || kMagic.some((byte, i) => block[i] !== byte)) {
    throw new Error('The greeting\u2019s data does not start as a data block.');
  }
  const count = view.getUint32(4, true);
  if (count > kMaxEntries || 8 + count * 8 > block.length) throw new Error('The greeting\u2019s data block is cut short.');
  const entries = [];
  let offset = 8 + count * 8;
  for (let i = 0; i < count; i++) {
    const id = view.getUint32(8 + 8 * i, true);
    const size = view.getUint32(12 + 8 * i, true);
    if (id > 0xffff || offset + size > block.length) throw new Error('The greeting\u2019s data block is cut short.');
    entries.push({ id, bytes: block.subarray(offset, offset + size) });
    offset += size;
  }
  return entries;
}

// pack-data.mjs: prints the page's data text of a data folder (its resources
// as one data block, gzip-compressed, in base64), with data_block.js.
//   node greeting/pack-data.mjs DATA_DIR > text
// The text unpacks to exactly the block build/greeting-pack-data prints; its
// compressed bytes differ (Node.js has its own zlib).
import fs from 'node:fs';
import path from 'node:path';

import {encodeDataBlock, kKnownResourceIds, resourceFileName} from './data_block.js';

const folder = process.argv[2];
if (process.argv.length !== 3 || !fs.existsSync(folder) || !fs.statSync(folder).isDirectory()) {
  process.stderr.write('usage: node pack-data.mjs DATA_DIR\n');
  process.exit(2);
}
const entries = [];
for (const id of kKnownResourceIds) {
  const file = path.join(folder, resourceFileName(id));
  if (fs.existsSync(file)) entries.push({id, bytes: new Uint8Array(fs.readFileSync(file))});
}
if (entries.length === 0) {
  process.stderr.write(`pack-data: ${folder}: no resource files (102.xm, 140.txt, ...) in it\n`);
  process.exit(1);
}
try {
  process.stdout.write(await encodeDataBlock(entries));
} catch (error) {
  process.stderr.write(`pack-data: ${folder}: ${error.message}\n`);
  process.exit(1);
}

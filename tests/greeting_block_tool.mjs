// The JavaScript side of greeting_block_test: runs greeting/data_block.js on
// files the C++ test writes, and writes what it gets for the test to compare.
//   node greeting_block_tool.mjs decode TEXT_FILE LIMIT OUT_DIR   entries as OUT_DIR/<id>.bin
//   node greeting_block_tool.mjs encode IN_DIR IDS TEXT_FILE       IN_DIR/<id>.bin in the order of IDS (1,2,..)
//   node greeting_block_tool.mjs page HTML_FILE                    the page's data text, or "no data element"
//   node greeting_block_tool.mjs names                             "id name" per known resource
//   node greeting_block_tool.mjs record IN_FILE OUT_DIR            a maker's record: OUT_DIR/0.txt, 1.bin, ...
// A refusal prints "refused: <message>" and exits 1; anything else ends "ok".
import fs from 'node:fs';
import path from 'node:path';

import * as block from '../greeting/data_block.js';

const [command, ...args] = process.argv.slice(2);
try {
  if (command === 'decode') {
    const [textFile, limit, outDir] = args;
    const entries = await block.decodeDataBlock(fs.readFileSync(textFile, 'latin1'), Number(limit));
    fs.mkdirSync(outDir, {recursive: true});
    entries.forEach((entry, i) => fs.writeFileSync(path.join(outDir, `${i}-${entry.id}.bin`), entry.bytes));
  } else if (command === 'encode') {
    const [inDir, ids, textFile] = args;
    const entries = ids.split(',').map((id) => ({
      id: Number(id),
      bytes: new Uint8Array(fs.readFileSync(path.join(inDir, `${id}.bin`))),
    }));
    fs.writeFileSync(textFile, await block.encodeDataBlock(entries));
  } else if (command === 'page') {
    const text = block.pageDataText(fs.readFileSync(args[0], 'utf8'));
    process.stdout.write(text === null ? 'no data element\n' : text + '\n');
  } else if (command === 'names') {
    for (const id of block.kKnownResourceIds) process.stdout.write(`${id} ${block.resourceFileName(id)}\n`);
    process.stdout.write(`limit ${block.kDataBlockMaxBytes}\n`);
  } else if (command === 'record') {
    const [inFile, outDir] = args;
    const record = block.decodeMakerRecord(new Uint8Array(fs.readFileSync(inFile)));
    fs.mkdirSync(outDir, {recursive: true});
    fs.writeFileSync(path.join(outDir, '0.txt'), JSON.stringify(record.data));
    record.pictures.forEach((bytes, i) => fs.writeFileSync(path.join(outDir, `${i + 1}.bin`), bytes));
  } else {
    throw new Error(`unknown command ${command}`);
  }
  process.stdout.write('ok\n');
} catch (error) {
  process.stdout.write(`refused: ${error.message}\n`);
  process.exit(1);
}

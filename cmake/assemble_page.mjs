// Assembles one self-contained web page from a template (cmake/web.cmake,
// wobix_web_page): each @NAME@ of the template that an option names is
// replaced in one pass (what goes in is never searched again), and the result
// is written next to the output and renamed over it.
//
//   node cmake/assemble_page.mjs --out PAGE --template HTML --version VERSION
//        [--program JS] [--data DATA_DIR] [--inline NAME KIND FILE]...
//
//   --program   the program's JavaScript for @WOBIX_PROGRAM@
//   --data      the resources of DATA_DIR (<id>.<ext>) as the data block for
//               @WOBIX_DATA@; the first <title> becomes resource 140
//   --inline    FILE for @NAME@, as KIND: script (JavaScript code), string
//               (a JavaScript string literal of its text), base64 (its
//               bytes), text (as it is)
//   @WOBIX_VERSION@ is always VERSION.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const kTitleResource = 140;
const kMaxTitleBytes = 200;

function fail(text) {
  process.stderr.write(`assemble_page: ${text}\n`);
  process.exit(1);
}

function read(file) {
  try {
    return fs.readFileSync(file);
  } catch (error) {
    fail(`cannot read ${file}: ${error.message}`);
  }
}

// A script's text inside <script>...</script>: "</script" would end it early.
function asScript(text) {
  return text.replace(/<\/(script)/gi, '<\\/$1');
}

// Any text as a JavaScript string literal that is safe inside a <script>.
function asString(text) {
  return JSON.stringify(text).replace(/</g, '\\u003c');
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
    .replace(/'/g, '&#x27;');
}

// The resources of a data folder, by ascending id: files named <id>.<ext>.
function readResources(folder) {
  let names;
  try {
    names = fs.readdirSync(folder);
  } catch (error) {
    fail(`cannot read the data folder ${folder}: ${error.message}`);
  }
  const entries = [];
  for (const name of names) {
    const match = /^([0-9]+)\.[A-Za-z0-9]+$/.exec(name);
    if (match && Number(match[1]) <= 0xFFFF) entries.push({ id: Number(match[1]), bytes: read(path.join(folder, name)) });
  }
  entries.sort((a, b) => a.id - b.id);
  return entries;
}

// The data block: "WBXD", a little-endian 32-bit count, count pairs of 32-bit
// id and size, the resources' bytes back to back; gzip (level 9, no time) in base64.
function encodeBlock(entries) {
  const header = Buffer.alloc(8 + entries.length * 8);
  header.write('WBXD', 0, 'latin1');
  header.writeUInt32LE(entries.length, 4);
  entries.forEach((entry, i) => {
    header.writeUInt32LE(entry.id, 8 + i * 8);
    header.writeUInt32LE(entry.bytes.length, 12 + i * 8);
  });
  const block = Buffer.concat([header, ...entries.map((entry) => entry.bytes)]);
  return zlib.gzipSync(block, { level: 9 }).toString('base64');
}

function parseArguments(argv) {
  const options = { inline: [] };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = (offset) => {
      if (i + offset >= argv.length) fail(`${name} needs ${offset === 1 ? 'a value' : 'three values'}`);
      return argv[i + offset];
    };
    if (name === '--inline') {
      options.inline.push({ name: value(1), kind: value(2), file: value(3) });
      i += 3;
    } else if (['--out', '--template', '--version', '--program', '--data'].includes(name)) {
      options[name.slice(2)] = value(1);
      i += 1;
    } else {
      fail(`unknown option ${name}`);
    }
  }
  for (const needed of ['out', 'template', 'version']) {
    if (options[needed] === undefined) fail(`--${needed} is needed`);
  }
  return options;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  let page = read(options.template).toString('utf8');
  const values = new Map([['WOBIX_VERSION', options.version]]);
  if (options.program !== undefined) values.set('WOBIX_PROGRAM', asScript(read(options.program).toString('utf8')));
  if (options.data !== undefined) {
    const entries = readResources(options.data);
    values.set('WOBIX_DATA', encodeBlock(entries));
    // The title a browser shows before the page's script has run.
    const title = entries.find((entry) => entry.id === kTitleResource);
    if (title && title.bytes.length > 0 && title.bytes.length <= kMaxTitleBytes) {
      const text = escapeHtml(new TextDecoder('utf-8').decode(title.bytes));
      page = page.replace(/<title>[^<]*<\/title>/, () => `<title>${text}</title>`);
    }
  }
  for (const { name, kind, file } of options.inline) {
    const bytes = read(file);
    const kinds = {
      script: () => asScript(bytes.toString('utf8')),
      string: () => asString(bytes.toString('utf8')),
      base64: () => bytes.toString('base64'),
      text: () => bytes.toString('utf8'),
    };
    if (!kinds[kind]) fail(`--inline ${name}: unknown kind ${kind} (script, string, base64 or text)`);
    values.set(name, kinds[kind]());
  }
  page = page.replace(/@([A-Z][A-Z0-9_]*)@/g, (whole, name) => (values.has(name) ? values.get(name) : whole));
  const temporary = `${options.out}.tmp`;
  try {
    fs.writeFileSync(temporary, page);
    fs.renameSync(temporary, options.out);
  } catch (error) {
    fail(`cannot write ${options.out}: ${error.message}`);
  }
}

main();

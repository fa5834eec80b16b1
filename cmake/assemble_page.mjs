// Assembles one self-contained web page from a template (cmake/web.cmake,
// wobix_web_page): each @NAME@ of the template that an option names is
// replaced in one pass (what goes in is never searched again), and the result
// is written next to the output and renamed over it.
//
//   node cmake/assemble_page.mjs --out PAGE --template HTML --version VERSION
//        [--program JS] [--data DATA_DIR --codec DATA_BLOCK_JS] [--inline NAME KIND FILE]...
//
//   --program   the program's JavaScript for @WOBIX_PROGRAM@
//   --data      the resources of DATA_DIR as the page's data block for
//               @WOBIX_DATA@, written by the codec (greeting/data_block.js)
//               and compressed as its page form says (gzip, base64);
//               the <title> becomes resource 140 (else the default title
//               of greeting/greeting_data.h)
//   --inline    FILE for @NAME@, as KIND: script (JavaScript code), string
//               (a JavaScript string literal of its text), base64 (its
//               bytes), text (as it is)
//   @WOBIX_VERSION@ is always VERSION.
//
// Every page carries its Content-Security-Policy in the template's head
// (`<meta http-equiv="Content-Security-Policy" content="default-src 'none'; ...">`:
// its own inline code, no network at all); a template without one is refused.
import fs from 'node:fs';
import path from 'node:path';
import url from 'node:url';
import zlib from 'node:zlib';

const kMaxTitleBytes = 200;
const kPolicy = /<meta http-equiv="Content-Security-Policy" content="default-src 'none';[^"]*">/i;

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

// The default title as greeting_data.h defines it (kDefaultTitle).
function defaultTitle(header) {
  const match = /kDefaultTitle\[\]\s*=\s*"((?:[^"\\]|\\.)*)"/.exec(read(header).toString('utf8'));
  if (!match) fail(`${header} defines no kDefaultTitle`);
  return JSON.parse(`"${match[1]}"`);
}

// A script's text inside <script>...</script>: "</script" would end it early.
function asScript(text) {
  return text.replace(/<\/(script)/gi, '<\\/$1');
}

// Any text as a JavaScript string literal that is safe inside a <script>.
function asString(text) {
  return JSON.stringify(text).replace(/</g, '\\u003c');
}

// The resources of a data folder (102.xm, 140.txt, ...: the names the codec
// gives them), as the codec's entries.
function readResources(codec, folder) {
  if (!fs.existsSync(folder) || !fs.statSync(folder).isDirectory()) fail(`no data folder ${folder}`);
  const entries = [];
  for (const id of codec.kKnownResourceIds) {
    const file = path.join(folder, codec.resourceFileName(id));
    if (fs.existsSync(file)) entries.push({ id, bytes: new Uint8Array(read(file)) });
  }
  if (entries.length === 0) fail(`${folder}: no resource files (102.xm, 140.txt, ...) in it`);
  return entries;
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
    } else if (['--out', '--template', '--version', '--program', '--data', '--codec'].includes(name)) {
      options[name.slice(2)] = value(1);
      i += 1;
    } else {
      fail(`unknown option ${name}`);
    }
  }
  for (const needed of ['out', 'template', 'version']) {
    if (options[needed] === undefined) fail(`--${needed} is needed`);
  }
  if ((options.data === undefined) !== (options.codec === undefined)) fail('--data and --codec go together');
  return options;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  let page = read(options.template).toString('utf8');
  const values = new Map([['WOBIX_VERSION', options.version]]);
  if (options.program !== undefined) values.set('WOBIX_PROGRAM', asScript(read(options.program).toString('utf8')));
  if (options.data !== undefined) {
    const codec = await import(url.pathToFileURL(path.resolve(options.codec)).href);
    const entries = readResources(codec, options.data);
    // The codec's block, gzip at level 9 (5 % smaller than the browser's
    // CompressionStream that encodeDataBlock has), in base64.
    try {
      values.set('WOBIX_DATA', zlib.gzipSync(codec.encodeBlockBytes(entries), { level: 9 }).toString('base64'));
    } catch (error) {
      fail(`${options.data}: ${error.message}`);
    }
    // The title a browser shows before the page's script has run: resource
    // 140, else the greeting's default title (its one home is the C++ header
    // beside the codec; the program applies the title rule once it runs).
    const title = entries.find((entry) => entry.id === codec.kResourceTitle);
    const text = title && title.bytes.length > 0 && title.bytes.length <= kMaxTitleBytes ?
      new TextDecoder('utf-8').decode(title.bytes) : defaultTitle(path.join(path.dirname(options.codec), 'greeting_data.h'));
    page = codec.replacePageTitle(page, text) ?? page;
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
  const headEnd = page.search(/<\/head>/i);
  const head = headEnd < 0 ? '' : page.slice(0, headEnd);
  if (!kPolicy.test(head)) {
    fail(`${options.template} has no Content-Security-Policy meta tag with default-src 'none' in its head`);
  }
  const temporary = `${options.out}.tmp`;
  try {
    fs.writeFileSync(temporary, page);
    fs.renameSync(temporary, options.out);
  } catch (error) {
    fail(`cannot write ${options.out}: ${error.message}`);
  }
}

await main();

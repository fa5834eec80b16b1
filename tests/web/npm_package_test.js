// The npm package wobix-player as a developer gets it: the tarball installed
// with `npm install TARBALL --offline` into an empty folder, then
//   in Node.js: `import { openModule } from 'wobix-player'` renders exactly
//     the bytes of `wobix-xm render --rate 48000` in any call sizes, also two
//     players taking turns, and after a seek those of `--seek`; title,
//     channels and duration as `wobix-xm info` says (title: its name); a bad module rejects
//     with the library's sentence (the one wobix-xm prints); a closed player
//     throws; nothing lands on globalThis;
//   with TypeScript (tsc --strict): index.d.ts types every member, and
//     misuses are errors;
//   in headless Chromium, from a file:// page with an import map: the same
//     bytes, nothing on window, no request but the page's own files, and
//     play(audioContext) sends the sound to the destination: what a recorder
//     between the node and the destination hears equals renderF32's frames,
//     also after a seek while it plays, and onended comes at the song's end.
//
//   node tests/web/npm_package_test.js TARBALL WOBIX_XM MODULE.xm
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, watchPage, firstSound } = require('./support.js');

const [tarball, player, modulePath] = process.argv.slice(2);
if (!tarball || !player || !modulePath) {
  console.error('usage: npm_package_test.js TARBALL WOBIX_XM MODULE.xm');
  process.exit(2);
}
const kRate = 48000;
const kHeader = 44;

let folder;
let reference;  // wobix-xm render --rate 48000: the PCM after the WAV header
let lib;
let globalsBefore;

function run(program, args, options = {}) {
  return childProcess.execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// The PCM bytes wobix-xm render writes for the module with these options.
function render(file, ...options) {
  const out = path.join(folder, `reference-${crypto.randomUUID()}.wav`);
  run(player, ['render', file, '--rate', String(kRate), '-o', out, ...options]);
  const bytes = fs.readFileSync(out);
  fs.unlinkSync(out);
  return bytes.subarray(kHeader);
}

// What wobix-xm says about a file it refuses: the sentence after "file: ".
function refusal(file) {
  const result = childProcess.spawnSync(player, ['info', file], { encoding: 'utf8' });
  assert.notEqual(result.status, 0, `wobix-xm info accepts ${file}`);
  const line = result.stderr.trim().split('\n').pop();
  return line.slice(line.lastIndexOf(': ') + 2).replace(/\.$/, '');
}

// Renders a whole song through renderS16 in calls of the given sizes (in turn).
function renderAll(p, sizes) {
  const parts = [];
  for (let call = 0; ; call++) {
    const size = sizes[call % sizes.length];
    const frames = new Int16Array(2 * size);
    const got = p.renderS16(frames);
    parts.push(Buffer.from(frames.buffer, 0, 4 * got));
    if (got < size) break;
  }
  return Buffer.concat(parts);
}

// Runs use(player) on a player of the module at kRate and closes it, also
// when use throws.
async function withPlayer(use, bytes = fs.readFileSync(modulePath)) {
  const p = await lib.openModule(bytes, { rate: kRate });
  try {
    return await use(p);
  } finally {
    p.close();
  }
}

function sameBytes(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} bytes, wobix-xm wrote ${expected.length}`);
  const at = actual.findIndex((byte, i) => byte !== expected[i]);
  assert.equal(at, -1, `${what}: the bytes differ from wobix-xm render's at byte ${at}`);
}

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-npm-'));
  fs.mkdirSync(path.join(folder, 'app'));
  fs.mkdirSync(path.join(folder, 'cache'));
  run('npm', ['install', path.resolve(tarball), '--offline', '--no-audit', '--no-fund', '--cache', path.join(folder, 'cache')],
    { cwd: path.join(folder, 'app') });
  fs.copyFileSync(modulePath, path.join(folder, 'tune.xm'));
  reference = render(path.join(folder, 'tune.xm'));
  // A file of the app that imports the package by its name, as an app does.
  const entry = path.join(folder, 'app', 'entry.mjs');
  fs.writeFileSync(entry, "export * from 'wobix-player';\n");
  globalsBefore = new Set(Object.getOwnPropertyNames(globalThis));
  lib = await import(url.pathToFileURL(entry).href);
});

test.after(() => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('installed: the package in node_modules with its types, README and license', () => {
  const installed = path.join(folder, 'app', 'node_modules', 'wobix-player');
  const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
  assert.equal(manifest.name, 'wobix-player');
  assert.equal(manifest.version, fs.readFileSync(path.join(__dirname, '..', '..', 'VERSION'), 'utf8').trim());
  for (const file of ['index.js', 'index.d.ts', 'wobix_wasm.js', 'README.md', 'LICENSE']) {
    assert.ok(fs.existsSync(path.join(installed, file)), `the package has no ${file}`);
  }
  assert.deepEqual(fs.readdirSync(path.join(folder, 'app', 'node_modules')).filter((n) => !n.startsWith('.')), ['wobix-player'],
    'the package brings no dependencies');
});

test('Node.js: imported by its name from the app, nothing on globalThis', async () => {
  await withPlayer(() => {});
  // (Node.js itself may add symbols, such as its fetch's dispatcher.)
  const added = Object.getOwnPropertyNames(globalThis).filter((key) => !globalsBefore.has(key));
  assert.deepEqual(added, [], `globalThis gained ${added.join(', ')}`);
});

const kCallSizes = [
  { name: 'blocks of 4096', sizes: [4096] },
  { name: 'one frame, then 7, then 1000', sizes: [1, 7, 1000] },
  { name: 'blocks of a second', sizes: [kRate] },
  { name: 'one call for it all', sizes: [10 * 60 * kRate] },
];
for (const { name, sizes } of kCallSizes) {
  test(`Node.js renderS16 in ${name}: the bytes of wobix-xm render --rate ${kRate}`, async () => {
    await withPlayer((p) => sameBytes(renderAll(p, sizes), reference, name));
  });
}

test('Node.js: two players taking turns each render as if alone', async () => {
  await withPlayer((first) => withPlayer((second) => takeTurns([first, second])));
});

function takeTurns(players) {
  const parts = [[], []];
  const sizes = [3000, 1111];
  let running = 2;
  const done = [false, false];
  while (running > 0) {
    for (let k = 0; k < 2; k++) {
      if (done[k]) continue;
      const frames = new Int16Array(2 * sizes[k]);
      const got = players[k].renderS16(frames);
      parts[k].push(Buffer.from(frames.buffer, 0, 4 * got));
      if (got < sizes[k]) {
        done[k] = true;
        running--;
      }
    }
  }
  for (let k = 0; k < 2; k++) sameBytes(Buffer.concat(parts[k]), reference, `player ${k + 1}`);
}

test('Node.js seek(12.5): the bytes of wobix-xm render --seek 12.5', async () => {
  const expected = render(path.join(folder, 'tune.xm'), '--seek', '12.5');
  await withPlayer((p) => {
    p.seek(12.5);
    sameBytes(renderAll(p, [4096]), expected, 'after seek(12.5)');
  });
});

test('Node.js: title, channels and duration as wobix-xm info says', async () => {
  const info = JSON.parse(run(player, ['info', path.join(folder, 'tune.xm')]).trim().split('\n')[0]);
  await withPlayer((p) => {
    assert.equal(p.title, info.name);
    assert.equal(p.channels, info.channels);
    assert.equal(p.rate, kRate);
    assert.equal(p.warning, '');
    assert.ok(Math.abs(p.duration - info.durationSeconds) < 0.01, `duration ${p.duration}, wobix-xm info ${info.durationSeconds}`);
    assert.ok(Math.abs(p.duration * kRate - reference.length / 4) <= 1, `duration ${p.duration} s, the render has ${reference.length / 4} frames`);
  });
});

const kBadModules = [
  { name: 'noise', bytes: () => crypto.randomBytes(4096) },
  { name: 'an empty file', bytes: () => Buffer.alloc(0) },
  { name: 'the header cut short', bytes: () => fs.readFileSync(modulePath).subarray(0, 70) },
];
for (const { name, bytes } of kBadModules) {
  test(`Node.js openModule(${name}) rejects with the sentence wobix-xm prints`, async () => {
    const data = bytes();
    const file = path.join(folder, `bad-${name.replace(/ /g, '-')}.xm`);
    fs.writeFileSync(file, data);
    const sentence = refusal(file);
    await assert.rejects(lib.openModule(data, { rate: kRate }), (error) => {
      assert.ok(error instanceof Error);
      assert.equal(error.message.replace(/\.$/, ''), sentence);
      return true;
    });
  });
}

test('Node.js: a closed player throws; closing again is harmless', async () => {
  const p = await lib.openModule(fs.readFileSync(modulePath), { rate: kRate });
  p.close();
  p.close();
  assert.throws(() => p.renderS16(new Int16Array(2)), /the player is closed/);
  assert.throws(() => p.duration, /the player is closed/);
  assert.throws(() => p.seek(1), /the player is closed/);
});

test('Node.js: wrong arguments are refused with a sentence', async () => {
  await withPlayer((p) => {
    assert.throws(() => p.renderS16(new Float32Array(2)), TypeError);
    assert.throws(() => p.renderF32(new Int16Array(2)), TypeError);
    assert.throws(() => p.seek(Number.NaN), RangeError);
    assert.throws(() => p.seek(-1), RangeError);
  });
  await assert.rejects(lib.openModule('tune.xm'), TypeError);
  await assert.rejects(lib.openModule(fs.readFileSync(modulePath), { rate: 0 }),
    { message: 'the rate must be a whole number of Hz from 345 to 384000' });
});

// TypeScript: every member as the declarations give it type-checks under
// --strict; a misuse of each kind is an error (the declarations are not any).
const kTypeScriptUse = `import { openModule, version, type Player } from 'wobix-player';
export async function use(bytes: Uint8Array, context: AudioContext): Promise<number> {
  const player: Player = await openModule(bytes, { rate: 48000 });
  let total = player.renderS16(new Int16Array(2 * 4096)) + player.renderF32(new Float32Array(8));
  const facts: [string, string, number, number, number, number, number, number] = [
    player.title, player.warning, player.duration, player.position, player.order, player.row, player.channels, player.rate];
  player.mute = 0b101;
  player.gain = -3;
  player.stereo = 50;
  player.repeat = 1;
  player.seek(1.5);
  player.onended = () => {};
  const node: AudioWorkletNode = await player.play(context);
  node.connect(context.destination);
  player.stop();
  player.close();
  total += (await version()).length;
  return total + facts.length;
}
`;
const kTypeScriptMisuse = [
  { name: 'a rate as a string', code: "await openModule(new Uint8Array(4), { rate: '48000' });", error: 'TS2322' },
  { name: 'frames as a string', code: "const n: string = (await openModule(new Uint8Array(4))).renderS16(new Int16Array(2));", error: 'TS2322' },
  { name: 'a title assigned', code: "(await openModule(new Uint8Array(4))).title = 'x';", error: 'TS2540' },
  { name: 'a member that is not there', code: "(await openModule(new Uint8Array(4))).pause();", error: 'TS2339' },
];

function typeCheck(name, code) {
  const file = path.join(folder, 'app', `${name}.mts`);
  fs.writeFileSync(file, code);
  return childProcess.spawnSync('tsc', ['--noEmit', '--strict', '--target', 'es2022', '--module', 'node16',
    '--moduleResolution', 'node16', '--lib', 'es2022,dom', file], { encoding: 'utf8', cwd: path.join(folder, 'app') });
}

test('TypeScript: index.d.ts types every member under --strict', () => {
  const result = typeCheck('use', kTypeScriptUse);
  assert.equal(result.status, 0, `tsc: ${result.stdout}${result.stderr}`);
});

for (const { name, code, error } of kTypeScriptMisuse) {
  test(`TypeScript: ${name} is an error (${error})`, () => {
    const result = typeCheck(`misuse-${error}`, `import { openModule } from 'wobix-player';\n${code}\nexport {};\n`);
    assert.notEqual(result.status, 0, 'tsc accepts it');
    const codes = [...result.stdout.matchAll(/error (TS\d+)/g)].map((m) => m[1]);
    assert.deepEqual(codes, [error], `tsc: ${result.stdout}`);
  });
}

// The browser ---------------------------------------------------------------

test('Chromium: import from a file:// page, render the same bytes, play() to the destination, seek while playing, onended', async () => {
  const app = path.join(folder, 'app');
  const page = path.join(app, 'page.html');
  fs.writeFileSync(page, `<!doctype html><meta charset="utf-8"><title>wobix-player</title>
<script type="importmap">{ "imports": { "wobix-player": "./node_modules/wobix-player/index.js" } }</script>
<script type="module">
  const before = new Set(Reflect.ownKeys(window).map(String));
  const lib = await import('wobix-player');
  window.testReady = { lib, before };
</script>`);
  const browser = await launchBrowser({ webgl: false, args: ['--autoplay-policy=no-user-gesture-required'] });
  try {
    const tab = await browser.newPage();
    watchPage(tab);
    const pageUrl = url.pathToFileURL(page).href;
    await tab.goto(pageUrl);
    await tab.waitForFunction(() => window.testReady !== undefined, { timeout: 60000, polling: 50 });
    const base64 = fs.readFileSync(modulePath).toString('base64');
    const result = await tab.evaluate(async (moduleBase64, rate) => {
      const { lib, before } = window.testReady;
      const bytes = Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0));
      const p = await lib.openModule(bytes, { rate });
      const parts = [];
      for (;;) {
        const frames = new Int16Array(2 * 5000);
        const got = p.renderS16(frames);
        parts.push(new Uint8Array(frames.buffer, 0, 4 * got).slice());
        if (got < 5000) break;
      }
      p.close();
      const all = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
      let at = 0;
      for (const part of parts) {
        all.set(part, at);
        at += part.length;
      }
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', all));
      // (Puppeteer adds its query bindings to window itself.)
      const added = Reflect.ownKeys(window).map(String)
        .filter((key) => !before.has(key) && key !== 'testReady' && !/ariaQuerySelector/.test(key));
      return { bytes: all.length, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), added };
    }, base64, kRate);
    assert.deepEqual(result.added, [], `window gained ${result.added.join(', ')}`);
    assert.equal(result.bytes, reference.length, 'the page rendered another length');
    assert.equal(result.sha256, crypto.createHash('sha256').update(reference).digest('hex'), 'the page rendered other bytes');

    // play(): a recorder between the node and the destination keeps what it
    // passes on; the first two seconds of sound equal renderF32's.
    const heard = await tab.evaluate(async (moduleBase64, rate) => {
      const { lib } = window.testReady;
      const bytes = Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0));
      const context = new AudioContext({ sampleRate: rate });
      const p = await lib.openModule(bytes, { rate });
      const node = await p.play(context);
      const recorder = context.createScriptProcessor(4096, 2, 2);
      const left = [];
      const right = [];
      let kept = 0;
      let sounding = false;
      const enough = new Promise((resolve) => {
        recorder.onaudioprocess = (event) => {
          const l = event.inputBuffer.getChannelData(0);
          const r = event.inputBuffer.getChannelData(1);
          event.outputBuffer.getChannelData(0).set(l);
          event.outputBuffer.getChannelData(1).set(r);
          if (!sounding && !l.some((v) => v !== 0) && !r.some((v) => v !== 0)) return;
          sounding = true;
          left.push(Array.from(l));
          right.push(Array.from(r));
          kept += l.length;
          if (kept >= 3 * rate) resolve();
        };
      });
      // A page connects when it likes: the audio thread runs on meanwhile,
      // and the song must still be heard from its start.
      await context.resume();
      const played = context.currentTime;
      while (context.currentTime < played + 0.1) await new Promise((resolve) => setTimeout(resolve, 10));
      node.connect(recorder);
      recorder.connect(context.destination);
      await enough;
      p.close();
      await context.close();
      // The same sound from a fresh player.
      const fresh = await lib.openModule(bytes, { rate });
      const expected = new Float32Array(2 * 4 * rate);
      fresh.renderF32(expected);
      fresh.close();
      return { state: 'closed', left: left.flat(), right: right.flat(), expected: Array.from(expected) };
    }, base64, kRate);
    const interleaved = [];
    for (let i = 0; i < heard.left.length; i++) interleaved.push(heard.left[i], heard.right[i]);
    const heardStart = firstSound(interleaved);
    const expectedStart = firstSound(heard.expected);
    assert.ok(heardStart >= 0, 'play() sent no sound to the destination');
    const count = 2 * 2 * kRate;
    const got = interleaved.slice(heardStart, heardStart + count);
    const want = heard.expected.slice(expectedStart, expectedStart + count);
    assert.equal(got.length, count, 'fewer than two seconds were heard');
    const at = got.findIndex((v, i) => Math.fround(v) !== Math.fround(want[i]));
    assert.equal(at, -1, `what reached the destination differs from renderF32 at value ${at}: ${got[at]} vs ${want[at]}`);

    // A seek while playing: what follows is heard from the seek's place;
    // playing on to the end calls onended. Three seconds before the end,
    // then after a second of the recorder's callbacks a seek to 1.5 s before it.
    const seeking = await tab.evaluate(async (moduleBase64, rate) => {
      const { lib } = window.testReady;
      const bytes = Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0));
      const reference = async (seconds) => {
        const fresh = await lib.openModule(bytes, { rate });
        fresh.seek(seconds);
        const frames = new Float32Array(2 * 4 * rate);
        const got = fresh.renderF32(frames);
        fresh.close();
        return Array.from(frames.subarray(0, 2 * got));
      };
      const context = new AudioContext({ sampleRate: rate });
      const p = await lib.openModule(bytes, { rate });
      const end = p.duration;
      p.seek(end - 3);
      const node = await p.play(context);
      const recorder = context.createScriptProcessor(4096, 2, 2);
      const heard = [];
      let callbacks = 0;
      let sought = false;
      let endedAt = -1;
      p.onended = () => {
        endedAt = callbacks;
      };
      const drained = new Promise((resolve) => {
        recorder.onaudioprocess = (event) => {
          const l = event.inputBuffer.getChannelData(0);
          const r = event.inputBuffer.getChannelData(1);
          event.outputBuffer.getChannelData(0).set(l);
          event.outputBuffer.getChannelData(1).set(r);
          for (let i = 0; i < l.length; i++) heard.push(l[i], r[i]);
          callbacks++;
          if (!sought && callbacks * l.length >= rate) {
            sought = true;
            p.seek(end - 1.5);
          }
          // The recorder runs a buffer or two behind the node: two more after
          // the end; by six seconds the song has long ended (or onended never came).
          if ((endedAt >= 0 && callbacks >= endedAt + 3) || callbacks * l.length >= 6 * rate) resolve();
        };
      });
      node.connect(recorder);
      recorder.connect(context.destination);
      await drained;
      p.close();
      await context.close();
      return { heard, endedAt, before: await reference(end - 3), after: await reference(end - 1.5) };
    }, base64, kRate);
    const { heard: stream, endedAt, before, after } = seeking;
    assert.ok(endedAt >= 0, 'onended was not called at the song\'s end');
    const start = firstSound(stream);
    assert.ok(start >= 0, 'nothing was heard before the seek');
    let same = 0;
    while (start + same < stream.length && same < before.length && stream[start + same] === before[same]) same++;
    assert.ok(same >= 2 * 0.5 * kRate, `only ${same / 2} frames from 3 s before the end were heard before the sound changed`);
    const firstAfter = firstSound(after);
    const window = after.slice(firstAfter, firstAfter + 2048);
    let resumed = -1;
    for (let i = start + same; i + window.length <= stream.length && resumed < 0; i += 2) {
      if (window.every((v, k) => stream[i + k] === v)) resumed = i - firstAfter;
    }
    assert.ok(resumed >= 0, 'the sound from the seek\'s place (1.5 s before the end) was not heard');
    assert.ok(stream.slice(start + same, resumed + firstAfter).every((v) => v === 0), 'something else was heard between the two places');
    const rest = stream.slice(resumed, resumed + after.length);
    const differs = rest.findIndex((v, i) => v !== after[i]);
    assert.equal(differs, -1, `after the seek the sound differs from renderF32 at value ${differs}`);
    assert.ok(stream.slice(resumed + after.length).every((v) => v === 0), 'something was heard after the song\'s end');

    const foreign = tab.requests.filter((r) => !r.startsWith(url.pathToFileURL(app).href) && !/^(data|blob):/.test(r));
    assert.deepEqual(foreign, [], 'the page asked for something outside its folder');
    assert.deepEqual(tab.errors, [], 'the page had errors');
  } finally {
    await browser.close();
  }
});

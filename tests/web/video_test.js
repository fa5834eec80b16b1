// "Save video" in a page, as a person uses it: the greeting maker (or the
// web video's own page) alone in an empty folder, opened as file:// in
// headless Chromium (software WebGL), the "Video length" field and the
// "Save video" button found by their names. In the maker one photo is picked
// first and the greeting page saved too: its data is what the video must show.
// The downloaded MP4 is checked with ffprobe and ffmpeg: H.264 Main or
// Constrained Baseline 800 x 600 at 30 fps in TV range (yuv420p, color_range
// tv, as the native video), AAC-LC 48 kHz stereo, the index before the data,
// the greeting's title and the version in its metadata; its pictures against the native frame renderer's at the
// same scene times; its sound against `wobix-xm render --rate 48000` of the
// tune with the same fade; picture and sound starting together. The natural
// length shows every line and every photo once and runs once through the
// tune, at most 3 minutes. Cancel leaves no download; a browser without
// WebCodecs gets its sentence, and so does a length that is not whole
// seconds from 1 to 600; the page makes no network request.
//
//   node tests/web/video_test.js PAGE FRAME_RENDERER WOBIX_XM DATA_DIR
//
// PAGE: build/web/maker.html (or video.html, which carries DATA_DIR's greeting).
// Waits on conditions only (a download completed, a status shown).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const { launchBrowser, readPpm, watchPage } = require('./support.js');

const [pagePath, frameRenderer, player, dataDir] = process.argv.slice(2);
if (!pagePath || !frameRenderer || !player || !dataDir) {
  console.error('usage: video_test.js PAGE FRAME_RENDERER WOBIX_XM DATA_DIR');
  process.exit(2);
}

const kWidth = 800, kHeight = 600, kFps = 30, kRate = 48000;
const kSeconds = 6;
const kFadeSeconds = 2;
const kWait = { timeout: 300000, polling: 100 };

let browser;
let folder;
let pageUrl;
let video;  // the 6-second video's path, made by the first test
let greetingData;  // the data folder of the greeting in that video

function launch() {
  return launchBrowser({ protocolTimeout: 600000 });
}

// A page whose downloads land in their own folder; every request is logged.
async function openPage(downloads) {
  const page = await browser.newPage();
  watchPage(page);
  fs.mkdirSync(downloads, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  page.downloads = [];
  const byGuid = new Map();
  session.on('Browser.downloadWillBegin', (event) => {
    const download = { name: event.suggestedFilename, state: 'begun' };
    byGuid.set(event.guid, download);
    page.downloads.push(download);
  });
  session.on('Browser.downloadProgress', (event) => {
    const download = byGuid.get(event.guid);
    if (download && (event.state === 'completed' || event.state === 'canceled')) download.state = event.state;
  });
  page.session = session;
  return page;
}

// Requests that leave the page: anything but the page itself and blob: or data: URLs.
function outsideRequests(page) {
  return page.requests.filter((url) => url !== pageUrl && !url.startsWith('blob:') && !url.startsWith('data:'));
}

async function lengthField(page) {
  const field = await page.$('aria/Video length');
  assert.ok(field, 'a field named "Video length"');
  return field;
}

// Types a length as a person would: into the field, replacing what it held.
async function setLength(page, seconds) {
  const field = await lengthField(page);
  await field.focus();
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await field.type(String(seconds));
  assert.equal(await field.evaluate((e) => e.value), String(seconds), 'the length as typed');
}

function ffprobe(file) {
  return JSON.parse(childProcess.execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json',
                                                          file], { encoding: 'utf8' }));
}

// The top-level boxes of an MP4 file, in order.
function topBoxes(file) {
  const bytes = fs.readFileSync(file);
  const boxes = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    let size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (size === 1) size = Number(bytes.readBigUInt64BE(at + 8));
    if (size === 0) size = bytes.length - at;
    boxes.push(type);
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// Picture n of the video as RGB rows, top first.
function decodePicture(file, n) {
  return childProcess.execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n})`, '-frames:v', '1',
                                              '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 24 });
}

// The native frame renderer's picture at scene time t ms, as the video's
// clocks give it (particle and photo time t, strip time t - 3000), scaled by gain.
function nativePicture(t, gain = 1) {
  const out = path.join(folder, `native-${t}.ppm`);
  childProcess.execFileSync(frameRenderer, ['--data', greetingData, '--particle', `${t}`, '--photo', `${t}`,
                                            '--strip', `${t - 3000}`, out]);
  const rgb = Buffer.from(readPpm(out));
  if (gain < 1) for (let i = 0; i < rgb.length; i++) rgb[i] = Math.round(rgb[i] * gain);
  return rgb;
}

function meanDifference(a, b) {
  assert.equal(a.length, b.length, 'pictures of the same size');
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

// The fade's gain at t seconds of a video total seconds long (as greeting-video).
function fadeGain(t, total) {
  const fade = Math.min(kFadeSeconds, total);
  return Math.min(1, Math.max(0, (total - t) / fade));
}

// 16-bit stereo of a WAV file's data chunk.
function wavSamples(file) {
  const wav = fs.readFileSync(file);
  const dataAt = wav.indexOf('data') + 8;
  return new Int16Array(wav.buffer.slice(wav.byteOffset + dataAt, wav.byteOffset + wav.length));
}

// The tune as `wobix-xm render --rate 48000` makes it, seconds long, faded as the video fades.
function renderedTune(seconds) {
  const out = path.join(folder, 'tune.wav');
  const tune = fs.readdirSync(greetingData).find((name) => /^102\./.test(name));
  childProcess.execFileSync(player, ['render', path.join(greetingData, tune), '-o', out, '--rate', `${kRate}`, '--seconds',
                                     `${seconds}`, '--force']);
  const samples = wavSamples(out);
  const frames = samples.length / 2;
  for (let i = 0; i < frames; i++) {
    const gain = fadeGain(i / kRate, frames / kRate);
    for (let k = 0; k < 2; k++) samples[2 * i + k] = Math.round(samples[2 * i + k] * gain);
  }
  return samples;
}

// The video's sound decoded at 48 kHz, a late start padded with silence.
function decodedSound(file) {
  const out = path.join(folder, 'decoded.wav');
  childProcess.execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', file, '-vn', '-af', 'aresample=async=1:first_pts=0',
                                       '-ac', '2', '-ar', `${kRate}`, '-c:a', 'pcm_s16le', out]);
  return wavSamples(out);
}

// Correlation of two stereo signals, b shifted by lag frames (b[i + lag] against a[i]).
function correlation(a, b, lag, frames) {
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < frames; i++) {
    const j = i + lag;
    if (j < 0 || j >= b.length / 2 || i >= a.length / 2) continue;
    for (let k = 0; k < 2; k++) {
      const x = a[2 * i + k], y = b[2 * j + k];
      ab += x * y; aa += x * x; bb += y * y;
    }
  }
  return aa > 0 && bb > 0 ? ab / Math.sqrt(aa * bb) : 0;
}

async function waitForDownloads(page, count) {
  const deadline = Date.now() + 120000;
  while (page.downloads.filter((d) => d.state === 'completed').length < count && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(page.downloads.filter((d) => d.state === 'completed').length, count, `${count} downloads completed`);
}

// The maker's file input for a label (Chromium names the label, not the input).
async function fileInput(page, label) {
  const handle = await page.evaluateHandle((text) => {
    const match = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === text);
    return match ? document.getElementById(match.htmlFor) : null;
  }, label);
  return handle.asElement();
}

// A photo nobody has: a yellow disc on a red-to-blue gradient.
function makePhoto() {
  const file = path.join(folder, 'photo.png');
  childProcess.execFileSync('convert', ['-size', '640x480', 'gradient:#c03030-#3030c0', '-fill', '#f0e020', '-draw',
                                        'circle 320,240 320,120', file]);
  return file;
}

// The saved greeting page's resources as a data folder (the ids' file names).
async function writeDataFolder(pageFile, dir) {
  const root = path.resolve(__dirname, '../..');
  const dataBlock = await import(url.pathToFileURL(path.join(root, 'greeting/data_block.js')).href);
  const entries = await dataBlock.decodeDataBlock(dataBlock.pageDataText(fs.readFileSync(pageFile, 'utf8')));
  fs.mkdirSync(dir, { recursive: true });
  const extension = (id) => (id === 102 ? 'xm' : id === 106 ? 'raw' : id === 140 ? 'txt' : 'tga');
  for (const { id, bytes } of entries) fs.writeFileSync(path.join(dir, `${id}.${extension(id)}`), bytes);
  return dir;
}

// The title a video of the greeting in dir gets: its title file, else the demo's default title.
function greetingTitle(dir) {
  const file = path.join(dir, '140.txt');
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : 'Happy Birthday 2 Zelmor and Gulve!';
}

// The greeting of data folder dir as the page's entries, with replaced
// resources: {id: bytes}.
function folderEntries(dir, replaced = {}) {
  return fs.readdirSync(dir).filter((name) => /^\d+\./.test(name)).map((name) => {
    const id = parseInt(name, 10);
    const bytes = replaced[id] || fs.readFileSync(path.join(dir, name));
    return { id, base64: Buffer.from(bytes).toString('base64') };
  });
}

// Strip slot s's file (1..10; ids 135, 126, ... 134) and where its grey bytes start.
const kStripIds = [135, 126, 127, 128, 129, 130, 131, 132, 133, 134];
function stripFile(slot) {
  const id = kStripIds[slot - 1];
  return { id, bytes: fs.readFileSync(path.join(dataDir, `${id}.tga`)), payload: 18 + (id === 131 ? 768 : 0) };
}

// The strip of a slot with no lettering.
function blankStrip(slot) {
  const { bytes, payload } = stripFile(slot);
  const blank = Buffer.from(bytes);
  blank.fill(0, payload);
  return blank;
}

// The last column of a strip's lettering (the picture's columns 0..4998).
function lastLetteredColumn(slot) {
  const { bytes, payload } = stripFile(slot);
  let last = -1;
  for (let row = 0; row < 60; row++) {
    for (let column = 0; column < 4999; column++) if (bytes[payload + row * 5000 + column] > 0 && column > last) last = column;
  }
  return last;
}

// Opens the page; the maker is waited for until its controls are wired.
async function goToPage(page) {
  await page.goto(pageUrl);
  await page.waitForFunction(() => !('maker' in window) || window.maker.ready, kWait);
}

async function waitForStatus(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('video-status').textContent),
                             kWait, pattern.source);
}

test.before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-video-'));
  const alone = path.join(folder, 'page');
  fs.mkdirSync(alone);
  fs.copyFileSync(pagePath, path.join(alone, path.basename(pagePath)));
  pageUrl = url.pathToFileURL(path.join(alone, path.basename(pagePath))).href;
  browser = await launch();
});

test.after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('Save video: a 6-second MP4 with H.264 and AAC, the index first, progress with the time left', async (t) => {
  const downloads = path.join(folder, 'downloads');
  const page = await openPage(downloads);
  await goToPage(page);
  const photos = await fileInput(page, 'Photos');
  let videoName = 'greeting.mp4';
  greetingData = dataDir;
  if (photos) {
    // The maker: one photo, then the greeting page saved beside the video.
    await photos.uploadFile(makePhoto());
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 1, kWait);
    await (await page.$('aria/Save greeting page')).click();
    await waitForDownloads(page, 1);
    const pageName = page.downloads[0].name;
    greetingData = await writeDataFolder(path.join(downloads, pageName), path.join(folder, 'greeting-data'));
    videoName = pageName.replace(/\.html$/, '.mp4');
  }
  const button = await page.$('aria/Save video');
  assert.ok(button, 'a button named "Save video"');
  await setLength(page, kSeconds);
  const started = Date.now();
  await button.click();
  await waitForStatus(page, /left/);
  await waitForStatus(page, /^Saved /);
  t.diagnostic(`a ${kSeconds}-second video in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  await waitForDownloads(page, photos ? 2 : 1);
  const made = page.downloads[page.downloads.length - 1];
  assert.equal(made.name, videoName, 'named like the saved page, but .mp4');
  video = path.join(downloads, made.name);
  assert.ok(fs.existsSync(video), 'the video is in the downloads folder');
  assert.equal(await page.$eval('#video-problem', (e) => e.textContent), '', 'no problem shown');
  assert.deepEqual(outsideRequests(page), [], 'no network request');
  assert.deepEqual(page.errors, []);
  await page.session.detach();
  await page.close();

  const probe = ffprobe(video);
  const picture = probe.streams.find((s) => s.codec_type === 'video');
  const sound = probe.streams.find((s) => s.codec_type === 'audio');
  assert.equal(probe.streams.length, 2, 'a picture and a sound stream');
  assert.equal(picture.codec_name, 'h264');
  assert.ok(['Main', 'Constrained Baseline'].includes(picture.profile), `H.264 Main or Constrained Baseline (${picture.profile})`);
  assert.equal(picture.width, kWidth);
  assert.equal(picture.height, kHeight);
  assert.equal(picture.pix_fmt, 'yuv420p', 'YUV 4:2:0 in TV range, not the full-range yuvj420p');
  assert.equal(picture.color_range, 'tv');
  // The BT.601 matrix, which greeting-video's ffmpeg conversion uses (and a
  // decoder assumes for its untagged file): a canvas capture would say bt709.
  assert.equal(picture.color_space, 'smpte170m');
  assert.equal(probe.format.tags && probe.format.tags.title, greetingTitle(greetingData), 'the greeting\'s title');
  assert.equal(probe.format.tags.comment, `wobix ${fs.readFileSync(path.join(__dirname, '../../VERSION'), 'utf8').trim()}`);
  assert.equal(picture.avg_frame_rate, '30/1');
  assert.equal(+picture.nb_frames, kSeconds * kFps);
  assert.equal(sound.codec_name, 'aac');
  assert.equal(sound.profile, 'LC');
  assert.equal(+sound.sample_rate, kRate);
  assert.equal(sound.channels, 2);
  assert.ok(Math.abs(+sound.duration - kSeconds) < 0.05, `the sound lasts ${sound.duration} s`);
  // Picture and sound start together, within one picture.
  const offset = Math.abs(+picture.start_time - +sound.start_time);
  t.diagnostic(`start times: picture ${picture.start_time} s, sound ${sound.start_time} s`);
  assert.ok(offset < 1 / kFps, `picture and sound start ${offset} s apart`);
  const boxes = topBoxes(video);
  assert.ok(boxes.includes('moov') && boxes.includes('mdat'), `moov and mdat (${boxes})`);
  assert.ok(boxes.indexOf('moov') < boxes.indexOf('mdat'), `the index before the data (${boxes})`);
  t.diagnostic(`${fs.statSync(video).size} bytes, ${picture.profile}, boxes ${boxes.join(' ')}`);
});

test('the pictures are the native renderer\'s at the same scene times, the fade included', async (t) => {
  assert.ok(video, 'the video of the first test');
  const total = kSeconds;
  // A picture early, one in the middle, one halfway through the fade.
  for (const n of [15, 90, 150]) {
    const time = Math.floor(n * 1000 / kFps);
    const gain = fadeGain(n / kFps, total);
    const web = decodePicture(video, n);
    const native = nativePicture(time, gain);
    const mean = meanDifference(web, native);
    // The same moment half a second away is far more different, and the
    // pictures just before and after are further off too: a picture drawn at
    // the wrong time, even by one picture, fails.
    const elsewhere = meanDifference(web, nativePicture(time + 500, gain));
    const before = meanDifference(web, nativePicture(Math.floor((n - 1) * 1000 / kFps), fadeGain((n - 1) / kFps, total)));
    const after = meanDifference(web, nativePicture(Math.floor((n + 1) * 1000 / kFps), fadeGain((n + 1) / kFps, total)));
    t.diagnostic(`picture ${n} (t=${time} ms, gain ${gain.toFixed(2)}): mean difference ${mean.toFixed(2)}; ` +
                 `${before.toFixed(2)} and ${after.toFixed(2)} against the pictures around it, ` +
                 `${elsewhere.toFixed(2)} against t+500 ms`);
    assert.ok(mean < 3, `picture ${n} differs from the native one by ${mean.toFixed(2)} on average`);
    assert.ok(elsewhere > 2 * mean, `picture ${n} is closer to another moment (${elsewhere.toFixed(2)})`);
    assert.ok(before > mean && after > mean, `picture ${n} is closer to a picture next to it`);
  }
});

test('the sound is the player\'s render at 48 kHz, faded, starting with the pictures', async (t) => {
  assert.ok(video, 'the video of the first test');
  const decoded = decodedSound(video);
  const render = renderedTune(kSeconds);
  const frames = render.length / 2;
  assert.ok(Math.abs(decoded.length / 2 - frames) <= 2048, `the decoded sound has ${decoded.length / 2} frames`);
  // The lag with the best correlation, within a tenth of a second either way.
  let best = { lag: 0, value: -1 };
  for (let lag = -4800; lag <= 4800; lag += 16) {
    const value = correlation(render, decoded, lag, frames);
    if (value > best.value) best = { lag, value };
  }
  for (let lag = best.lag - 16; lag <= best.lag + 16; lag++) {
    const value = correlation(render, decoded, lag, frames);
    if (value > best.value) best = { lag, value };
  }
  const aligned = correlation(render, decoded, 0, frames);
  t.diagnostic(`sound: correlation ${aligned.toFixed(5)} at lag 0, best ${best.value.toFixed(5)} at lag ${best.lag} frames`);
  assert.ok(aligned >= 0.99, `correlation with the render ${aligned.toFixed(4)} (at least 0.99)`);
  assert.ok(Math.abs(best.lag) <= kRate / kFps, `the sound starts ${best.lag} frames off the pictures`);
  // The fade: the last tenth of a second is nearly silent, the middle is not.
  const level = (from, to) => {
    let sum = 0;
    for (let i = from * 2; i < to * 2; i++) sum += decoded[i] * decoded[i];
    return Math.sqrt(sum / ((to - from) * 2));
  };
  const middle = level(2 * kRate, 3 * kRate);
  const end = level(frames - kRate / 10, frames);
  t.diagnostic(`sound level: ${middle.toFixed(0)} in the middle, ${end.toFixed(0)} in the last 0.1 s`);
  assert.ok(end < middle / 10, 'the sound fades out');
});

test('Cancel stops the work and leaves no file', async (t) => {
  const downloads = path.join(folder, 'cancelled');
  const page = await openPage(downloads);
  await goToPage(page);
  await setLength(page, 60);
  await (await page.$('aria/Save video')).click();
  await page.waitForFunction(() => document.getElementById('video-progress').value > 0.01, kWait);
  const cancel = await page.$('aria/Cancel');
  assert.ok(cancel, 'a Cancel button while the video is made');
  const pressed = Date.now();
  await cancel.click();
  await waitForStatus(page, /Cancelled/);
  t.diagnostic(`stopped ${Date.now() - pressed} ms after Cancel`);
  const progressAfter = await page.$eval('#video-progress', (e) => e.value);
  // The page is usable: the button is back and the length can be changed.
  assert.equal(await page.$eval('#save-video', (e) => e.disabled), false);
  await setLength(page, 7);
  assert.equal(await page.$eval('#video-length', (e) => e.value), '7');
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.equal(await page.$eval('#video-progress', (e) => e.value), progressAfter, 'no picture after Cancel');
  assert.deepEqual(page.downloads, [], 'no download began');
  assert.deepEqual(fs.readdirSync(downloads), [], 'no file');
  assert.equal(await page.$eval('#video-problem', (e) => e.textContent), '');
  assert.deepEqual(outsideRequests(page), [], 'no network request');
  assert.deepEqual(page.errors, []);
  await page.session.detach();
  await page.close();
});

test('the natural length: every line and every photo once, once through the tune, at most 3 minutes', async (t) => {
  const page = await openPage(path.join(folder, 'natural'));
  await goToPage(page);
  const info = JSON.parse(childProcess.execFileSync(player, ['info', path.join(dataDir, '102.xm')], { encoding: 'utf8' }));
  const tuneSeconds = info.durationSeconds;
  // Where line k's end has scrolled to the middle of the screen (strip k
  // starts at 3 s plus its base offset, one pixel per 3 ms), then the 2-second fade.
  const kBase = [0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450];
  const lineShown = (slot) => 3 + Math.min(kBase[slot - 1] + lastLetteredColumn(slot) - 400, 43650) * 3 / 1000 + 2;
  const onlyLines = (count) => {
    const replaced = {};
    for (let slot = count + 1; slot <= 10; slot++) replaced[kStripIds[slot - 1]] = blankStrip(slot);
    return replaced;
  };
  const rows = [
    { name: 'the built-in greeting: ten lines, line 10 last', replaced: {},
      check: (seconds) => Math.abs(seconds - Math.max(tuneSeconds, lineShown(10))) < 0.05 },
    { name: 'one line: the tune once through (at least one photo cycle)', replaced: onlyLines(1),
      check: (seconds) => Math.abs(seconds - Math.min(180, Math.max(33, tuneSeconds, lineShown(1)))) < 0.05 },
    { name: 'six lines: until line 6 has been shown', replaced: onlyLines(6),
      check: (seconds) => Math.abs(seconds - Math.max(tuneSeconds, lineShown(6))) < 0.05 && seconds > 66.75 },
  ];
  for (const row of rows) {
    const planned = await page.evaluate(async (entries) => {
      const decoded = entries.map(({ id, base64 }) => ({ id, bytes: Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)) }));
      return WobixVideo.planVideo(decoded, 0);
    }, folderEntries(dataDir, row.replaced));
    t.diagnostic(`${row.name}: ${planned.seconds.toFixed(2)} s (the tune ${tuneSeconds.toFixed(2)} s)`);
    assert.ok(row.check(planned.seconds), `${row.name}: ${planned.seconds} s`);
    assert.ok(planned.seconds <= 180, `${row.name}: at most 3 minutes`);
    assert.equal(planned.title, greetingTitle(dataDir), row.name);
  }
  assert.deepEqual(page.errors, []);
  await page.session.detach();
  await page.close();
});

test('a browser without WebCodecs is told what it lacks; a bad length gets its sentence', async () => {
  const downloads = path.join(folder, 'unsupported');
  const page = await openPage(downloads);
  await page.evaluateOnNewDocument(() => { delete window.VideoEncoder; });
  await goToPage(page);
  assert.equal(await page.$eval('#video-problem', (e) => e.getAttribute('role')), 'alert');
  await setLength(page, 3);
  await (await page.$('aria/Save video')).click();
  await page.waitForFunction(() => document.getElementById('video-problem').textContent !== '', kWait);
  assert.match(await page.$eval('#video-problem', (e) => e.textContent), /^This browser cannot make videos: .*VideoEncoder.*\.$/);
  // A length is whole seconds from 1 to 600 as digits; anything else is
  // refused before any work, with the field's text named.
  const refused = [
    { name: 'a power of ten', text: '1e3' },
    { name: 'a fraction', text: '2.5' },
    { name: 'zero', text: '0' },
    { name: 'one past ten minutes', text: '601' },
    { name: 'not a number', text: 'abc' },
    { name: 'below zero', text: '-4' },
  ];
  for (const row of refused) {
    await page.$eval('#video-problem', (e) => { e.textContent = ''; });
    await setLength(page, row.text);
    await (await page.$('aria/Save video')).click();
    await page.waitForFunction(() => document.getElementById('video-problem').textContent !== '', kWait);
    assert.equal(await page.$eval('#video-problem', (e) => e.textContent),
                 `"${row.text}" is not a video length: give whole seconds from 1 to 600, or nothing for the natural length.`,
                 row.name);
    assert.equal(await page.$eval('#video-status', (e) => e.textContent), '', `${row.name}: no work started`);
  }
  assert.deepEqual(page.downloads, []);
  assert.deepEqual(page.errors, []);
  await page.session.detach();
  await page.close();
});

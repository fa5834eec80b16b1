// What the browser tests share: Chromium started the way they all run it,
// pictures read from binary PPM files and compared, and the first sound in
// recorded samples.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const puppeteer = require('puppeteer-core');

// Headless Chromium ($CHROMIUM, else /usr/bin/chromium) with SwiftShader's
// WebGL (webgl: false leaves it out), file pages allowed to read files next
// to them; args: more switches, the rest: more launch options.
function launchBrowser({ webgl = true, args = [], ...options } = {}) {
  const graphics = webgl ? ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : [];
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    ...options,
    args: ['--no-sandbox', ...graphics, '--allow-file-access-from-files', ...args],
  });
}

// The RGB bytes of a binary PPM file, its size checked when given.
function readPpm(file, width, height) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(header, `${file} is not a binary PPM`);
  if (width !== undefined) assert.equal(+header[1], width, `${file}: width`);
  if (height !== undefined) assert.equal(+header[2], height, `${file}: height`);
  return bytes.subarray(header[0].length);
}

// How far two pictures are apart: the mean difference over all channels and
// the share of pixels where a channel differs by more than 32.
function compare(a, b) {
  let sum = 0;
  let far = 0;
  for (let i = 0; i < a.length; i += 3) {
    let worst = 0;
    for (let k = 0; k < 3; k++) {
      const d = Math.abs(a[i + k] - b[i + k]);
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > 32) far++;
  }
  return { mean: sum / a.length, farShare: far / (a.length / 3) };
}

// The index of the first frame (a left sample) of interleaved stereo samples
// that is not silent, or -1.
function firstSound(samples) {
  for (let i = 0; i < samples.length; i++) if (samples[i] !== 0) return i - (i % 2);
  return -1;
}

module.exports = { launchBrowser, readPpm, compare, firstSound };

// The web page's start-up and frame rate in headless Chromium (SwiftShader
// WebGL): opens the page, answers "No", and counts the frames the page draws
// over 10 s. The browser shows at most one frame per display refresh (60 Hz).
//   node bench/web_frames.js PAGE
'use strict';
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kLoadingFrames = 22;
const kSeconds = 10;

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--allow-file-access-from-files'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.goto('file://' + path.resolve(process.argv[2]));
    await page.waitForSelector('#overlay:not([hidden]) #box button', { timeout: 60000 });
    const buttons = await page.$$('#box button');
    const clicked = Date.now();
    await buttons[1].click();  // No
    await page.waitForFunction((n) => window.wobix.frames() > n, { timeout: 120000, polling: 10 }, kLoadingFrames);
    const startUp = Date.now() - clicked;
    const renderer = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    const first = await page.evaluate(() => [window.wobix.frames(), performance.now()]);
    await new Promise((resolve) => setTimeout(resolve, kSeconds * 1000));
    const last = await page.evaluate(() => [window.wobix.frames(), performance.now()]);
    const frames = last[0] - first[0];
    const seconds = (last[1] - first[1]) / 1000;
    console.log('web page (headless Chromium, software WebGL):');
    console.log(`  renderer           ${renderer}`);
    console.log(`  start-up           ${startUp} ms from the "No" click to the first scene frame`);
    console.log(`  frame rate         ${(frames / seconds).toFixed(1)} fps (${(1000 * seconds / frames).toFixed(1)} ms ` +
                `per frame) over ${frames} frames at 800 x 600, at most 60 fps`);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error('bench_web: ' + error.message);
  process.exit(1);
});

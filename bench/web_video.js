// Times "Save video" in headless Chromium (software WebGL, SwiftShader): the
// page opened from file://, the length typed, the button pressed, until the
// download is complete. Prints one line per length with the time, the
// multiple of real time and the file's size.
//
//   node bench/web_video.js PAGE SECONDS...
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [pagePath, ...lengths] = process.argv.slice(2);
if (!pagePath || lengths.length === 0) {
  console.error('usage: web_video.js PAGE SECONDS...');
  process.exit(2);
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-web-video-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 1800000,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--allow-file-access-from-files'],
  });
  try {
    for (const seconds of lengths) {
      const downloads = path.join(folder, `v${seconds}`);
      fs.mkdirSync(downloads);
      const page = await browser.newPage();
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
      let completed = null;
      const done = new Promise((resolve) => session.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') { completed = Date.now(); resolve(); }
      }));
      await page.goto('file://' + path.resolve(pagePath));
      const field = await page.$('aria/Video length');
      await field.click({ clickCount: 3 });
      await field.type(String(seconds));
      const started = Date.now();
      await (await page.$('aria/Save video')).click();
      await Promise.race([done, page.waitForFunction(() => document.querySelector('[role=alert]').textContent !== '',
                                                     { timeout: 0, polling: 500 }).then(async () => {
        throw new Error(await page.$eval('[role=alert]', (e) => e.textContent));
      })]);
      const wall = (completed - started) / 1000;
      const file = fs.readdirSync(downloads).map((name) => path.join(downloads, name))[0];
      const bytes = fs.statSync(file).size;
      console.log(`browser video ${String(seconds).padStart(3)} s at 30 fps: made in ${wall.toFixed(1).padStart(6)} s ` +
                  `(${(seconds / wall).toFixed(2)} x real time), ${(bytes / 1e6).toFixed(2)} MB`);
      await session.detach();
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error('bench_web_video: ' + error.message);
  process.exit(1);
});

// The maker page's numbers: size, time to usable (opened to controls
// working, and to the preview's first frames), change to screen in the live
// preview (a line and the title typed, an occasion chosen, a name typed, a
// photo picked), a 48-megapixel photo
// and a 12-megapixel HEIC decoded and shrunk, and saving a greeting
// of six 12-megapixel photos and a 12-megapixel background (time, size).
//   node bench/maker_bench.js MAKER_HTML PHOTO_DIR
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');
const puppeteer = require('puppeteer-core');

const [makerPath, photos] = process.argv.slice(2);
const kWait = { timeout: 120000, polling: 20 };

async function fileInput(page, label) {
  return (await page.evaluateHandle((text) => {
    const match = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === text);
    return document.getElementById(match.htmlFor);
  }, label)).asElement();
}

async function previewed(page) {
  await page.waitForFunction(() => window.maker.changes > 0 &&
                                   window.maker.shownChange === window.maker.changes, kWait);
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--allow-file-access-from-files'],
  });
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'wobix-maker-bench-'));
  try {
    console.log(`maker.html: ${fs.statSync(makerPath).size} bytes (at most 6 MB)`);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    const opened = Date.now();
    await page.goto(url.pathToFileURL(makerPath).href, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.maker && window.maker.ready, kWait);
    const usable = Date.now() - opened;
    await previewed(page);
    console.log(`time to usable: ${usable} ms (at most 2 s); to the preview's first frames: ${Date.now() - opened} ms ` +
                '(the first page of a browser just started)');
    {
      // Opened again in another tab: the browser already running, as when a
      // person opens the file in the browser they use.
      const again = await browser.newPage();
      const start = Date.now();
      await again.goto(url.pathToFileURL(makerPath).href, { waitUntil: 'domcontentloaded' });
      await again.waitForFunction(() => window.maker && window.maker.ready, kWait);
      const ready = Date.now() - start;
      await previewed(again);
      console.log(`time to usable, opened again: ${ready} ms; to the preview's first frames: ${Date.now() - start} ms`);
      await again.close();
    }

    // Change to screen in the live preview: from the change (the last key of
    // a line or title typed at 80 ms a key, a photo picked) to the preview's
    // word that the frame showing it is drawn. The goal: 300 ms.
    const typed = async (id, text) => {
      await page.$eval(`#${id}`, (element) => { element.value = ''; element.focus(); });
      await page.keyboard.type(text, { delay: 80 });
      await previewed(page);
      return Math.round(await page.evaluate(() => window.maker.previewMilliseconds));
    };
    const lines = [];
    for (const line of ['Happy birthday!', 'Happy birthday, Mia!', 'Seven candles, one wish']) lines.push(await typed('lines', line));
    console.log(`change to screen, a line typed: ${lines.join(', ')} ms after the last key (goal 300 ms)`);
    const titles = [];
    for (const title of ['Mia turns 7', 'Happy birthday, Mia']) titles.push(await typed('title', title));
    console.log(`change to screen, the title typed: ${titles.join(', ')} ms after the last key (goal 300 ms)`);
    // An occasion chosen: from the menu's change (its pictures and tune made
    // in the WebAssembly the first time, its ten lines lettered) to the frame
    // showing it. The goal: 1 s.
    await page.evaluate(() => document.getElementById('occasion').addEventListener('change', () => {
      window.benchChosen = performance.now();
    }, true));
    const switches = [];
    for (const occasion of ['christmas', 'new-year', 'wedding', 'new-baby', 'congratulations', 'love', 'thank-you',
                            'christmas', 'birthday']) {
      await page.select('#occasion', occasion);
      await previewed(page);
      switches.push(`${occasion} ${Math.round(await page.evaluate(() => window.maker.changedAt +
                                                                     window.maker.previewMilliseconds - window.benchChosen))}`);
    }
    console.log(`change to screen, an occasion chosen: ${switches.join(', ')} ms from the choice (goal 1 s; ` +
                'christmas again: made before)');
    const names = [];
    for (const name of ['Mia', 'Alexander']) names.push(await typed('name', name));
    console.log(`change to screen, a name typed: ${names.join(', ')} ms after the last key (goal 300 ms)`);
    await page.$eval('#name', (element) => { element.value = ''; element.dispatchEvent(new Event('input')); });
    await previewed(page);
    await page.evaluate(() => document.getElementById('photos').addEventListener('change', () => {
      window.benchPicked = performance.now();
    }, true));
    const pictures = [];
    for (const name of ['photo-small-1.jpg', 'photo-small-2.jpg']) {
      await (await fileInput(page, 'Photos')).uploadFile(path.join(photos, name));
      await page.waitForFunction((n) => document.querySelectorAll('#photo-list li').length === n, kWait, pictures.length + 1);
      await previewed(page);
      pictures.push(Math.round(await page.evaluate(() => window.maker.changedAt + window.maker.previewMilliseconds -
                                                         window.benchPicked)));
    }
    console.log(`change to screen, a photo picked (1600 x 1200 JPEG): ${pictures.join(', ')} ms from the pick, ` +
                'decoding included (goal 300 ms)');
    for (let i = 0; i < 2; i++) await page.click('#photo-list button[aria-label^="Remove"]');
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 0, kWait);

    await (await fileInput(page, 'Photos')).uploadFile(path.join(photos, 'photo-48mp.jpg'));
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 1, kWait);
    console.log(`48-megapixel photo decoded and shrunk: ${Math.round(await page.evaluate(() => window.maker.decodeMilliseconds))} ms (at most 2 s)`);
    await page.click('#photo-list button[aria-label^="Remove"]');
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 0, kWait);

    await (await fileInput(page, 'Photos')).uploadFile(path.join(photos, 'photo-12mp.heic'));
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 1, kWait);
    console.log(`12-megapixel HEIC decoded (libheif in WebAssembly) and shrunk: ${Math.round(await page.evaluate(() => window.maker.decodeMilliseconds))} ms (at most 2 s)`);
    await page.click('#photo-list button[aria-label^="Remove"]');

    await (await fileInput(page, 'Photos')).uploadFile(...[1, 2, 3, 4, 5, 6].map((i) => path.join(photos, `photo-12mp-${i}.jpg`)));
    await page.waitForFunction(() => document.querySelectorAll('#photo-list li').length === 6, kWait);
    console.log(`six 12-megapixel photos decoded: ${Math.round(await page.evaluate(() => window.maker.decodeMilliseconds))} ms`);
    await (await fileInput(page, 'Background')).uploadFile(path.join(photos, 'photo-12mp-7.jpg'));
    await page.waitForFunction(() => !document.getElementById('background-reset').hidden, kWait);
    await previewed(page);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const done = new Promise((resolve) => session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') resolve();
    }));
    await page.click('#save');
    await done;
    const saved = fs.readdirSync(downloads).map((name) => path.join(downloads, name))[0];
    console.log(`save: ${Math.round(await page.evaluate(() => window.maker.saveMilliseconds))} ms (at most 2 s); ` +
                `the page of six 12-megapixel photos and a photo background: ${fs.statSync(saved).size} bytes (at most 4 MB)`);
  } finally {
    await browser.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(`bench_maker: ${error.message}`);
  process.exit(1);
});

// main: the maker page's controls and what they change. It opens on the
// built-in greeting, playing; every change the person makes is checked
// (a problem is shown next to its control, in its role="alert" element, as
// one sentence naming the file, and the greeting keeps what it had) and then
// shown in the preview. Save downloads the greeting page; Open reads one back.
//
// Test hook: window.maker (ready, the last preview's generation and times,
// the last save's time).

import * as rules from './rules.js';
import { decodePicture, drawSlot, dragShift } from './pictures.js';
import { checkLines } from './lettering.js';
import { readTune, describeTune } from './tune.js';
import { newGreeting, baseTitle, entries } from './greeting.js';
import { carriedPage, pageEntries, greetingPage, pageFileName, download, readGreetingPage } from './pages.js';
import { createPreview } from './preview.js';

const kPhotoKeep = 256;        // the shorter side a photo is kept at (its slot's size)
const kBackgroundKeep = 800;   // the shorter side a background is kept at (its width)
const kRefreshDelay = 60;      // milliseconds a burst of changes (typing) is gathered

const $ = (id) => document.getElementById(id);
const maker = {
  ready: false,
  changes: 0,              // changes made to the greeting
  changedAt: 0,            // performance.now() of the last change
  shownChange: 0,          // the last change the preview shows
  previewMilliseconds: 0,  // from that change to the preview showing it
  pageMilliseconds: 0,     // of which making the greeting's files
  decodeMilliseconds: 0,   // the last picked pictures, decoded and shrunk
  saveMilliseconds: 0,
  saved: 0,
};
window.maker = maker;

let carried = '';
let builtIn = [];
let greeting = null;
let preview = null;
let refreshTimer = null;
let videoWorking = false;  // a video is being made: the preview rests

function alertAt(id, text) {
  $(id).textContent = text || '';
}

function titleNow() {
  return greeting.title !== '' ? greeting.title : baseTitle(greeting) || rules.defaultTitle();
}

// Shows the greeting as it stands in the preview.
async function refresh() {
  refreshTimer = null;
  if (videoWorking) return;  // the video's end shows the greeting as it then stands
  const changedAt = maker.changedAt;
  const change = maker.changes;
  $('preview-status').textContent = 'Updating the greeting…';
  const started = performance.now();
  const files = entries(greeting);
  maker.pageMilliseconds = performance.now() - started;
  const shown = await preview.show(files, titleNow(), change);
  if (shown && change === maker.changes) {
    maker.shownChange = change;
    maker.previewMilliseconds = performance.now() - changedAt;
    $('preview-status').textContent = `The greeting as it will play (shown ${Math.round(maker.previewMilliseconds)} ms after the change).`;
  }
}

// A change to show, after delay milliseconds in which more may follow (typing).
function changed(delay = 0) {
  maker.changes++;
  maker.changedAt = performance.now();
  if (refreshTimer !== null) clearTimeout(refreshTimer);
  refreshTimer = setTimeout(refresh, delay);
}

// Photos ---------------------------------------------------------------------------
function showPhotos() {
  const list = $('photo-list');
  list.replaceChildren();
  greeting.photos.forEach((picture, index) => {
    const item = document.createElement('li');
    const canvas = document.createElement('canvas');
    canvas.width = 128;
    canvas.height = Math.round(128 * rules.photoShownHeight(index) / rules.photoSize());
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', `${picture.name} as it shows; drag to move it`);
    drawSlot(canvas, picture, index);
    let from = null;
    canvas.addEventListener('pointerdown', (event) => {
      canvas.setPointerCapture(event.pointerId);
      from = { x: event.clientX, y: event.clientY };
    });
    canvas.addEventListener('pointermove', (event) => {
      if (!from) return;
      const scale = canvas.width / canvas.getBoundingClientRect().width;
      picture.shift = dragShift(picture, index, canvas.width, (event.clientX - from.x) * scale,
                                (event.clientY - from.y) * scale);
      from = { x: event.clientX, y: event.clientY };
      drawSlot(canvas, picture, index);
    });
    const finish = () => {
      if (!from) return;
      from = null;
      changed();
    };
    canvas.addEventListener('pointerup', finish);
    canvas.addEventListener('pointercancel', finish);
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = `${index + 1}. ${picture.name}`;
    item.append(canvas, name);
    const move = (label, text, to) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = text;
      button.setAttribute('aria-label', `${label} ${picture.name}`);
      button.disabled = to < 0 || to >= greeting.photos.length;
      button.addEventListener('click', () => {
        greeting.photos.splice(index, 1);
        if (to !== null) greeting.photos.splice(to, 0, picture);
        else picture.bitmap.close();
        showPhotos();
        changed();
      });
      item.append(button);
    };
    move('Move up', '↑', index - 1);
    move('Move down', '↓', index + 1);
    move('Remove', 'Remove', null);
    list.append(item);
  });
}

async function addPhotos(files) {
  if (files.length === 0) return;
  const count = greeting.photos.length + files.length;
  if (count > rules.photoCount()) {
    alertAt('photos-alert', `Photos: ${count} pictures would be in the greeting, at most ${rules.photoCount()} fit.`);
    return;
  }
  const pictures = [];
  const started = performance.now();
  preview.rest(true);  // the decoding gets the page's thread to itself
  try {
    for (const file of files) pictures.push(await decodePicture(file, kPhotoKeep));
    maker.decodeMilliseconds = performance.now() - started;
  } catch (error) {
    for (const picture of pictures) picture.bitmap.close();
    alertAt('photos-alert', error.message);
    return;
  } finally {
    preview.rest(false);
  }
  alertAt('photos-alert', '');
  greeting.photos.push(...pictures);
  showPhotos();
  changed();
}

// Background -----------------------------------------------------------------------
async function setBackground(file) {
  let picture;
  preview.rest(true);
  try {
    picture = await decodePicture(file, kBackgroundKeep);
  } catch (error) {
    alertAt('background-alert', error.message);
    return;
  } finally {
    preview.rest(false);
  }
  alertAt('background-alert', '');
  if (greeting.background) greeting.background.bitmap.close();
  greeting.background = picture;
  $('background-reset').hidden = false;
  changed();
}

// Lines, title, tune -----------------------------------------------------------------
function linesTyped() {
  const checked = checkLines($('lines').value);
  const widths = $('line-widths');
  widths.replaceChildren();
  for (const [i, width] of (checked.widths || []).entries()) {
    const item = document.createElement('li');
    item.textContent = `${width} pixels wide`;
    item.value = i + 1;
    widths.append(item);
  }
  if (checked.problem) {
    alertAt('lines-alert', checked.problem);
    return;
  }
  alertAt('lines-alert', '');
  if (checked.lines.join('\n') === greeting.lines.join('\n') && checked.lines.length === greeting.lines.length) return;
  greeting.lines = checked.lines;
  changed(kRefreshDelay);
}

function titleTyped() {
  const text = $('title').value;
  if (text !== '') {
    const problem = rules.checkTitle(text);
    if (problem) {
      alertAt('title-alert', `Title: ${problem}.`);
      return;
    }
  }
  alertAt('title-alert', '');
  if (text === greeting.title) return;
  greeting.title = text;
  changed(kRefreshDelay);
}

async function setTune(file) {
  let tune;
  try {
    tune = await readTune(file);
  } catch (error) {
    alertAt('tune-alert', error.message);
    return;
  }
  alertAt('tune-alert', '');
  greeting.tune = tune;
  $('tune-info').textContent = describeTune(tune);
  $('tune-reset').hidden = false;
  changed();
}

// Pages ------------------------------------------------------------------------------
async function save() {
  const started = performance.now();
  const title = titleNow();
  const name = pageFileName(title);
  const parts = entries(greeting);
  const problem = rules.checkGreeting(parts);
  if (problem !== '') {
    alertAt('page-alert', `The greeting cannot be saved: ${problem}.`);
    return;
  }
  const html = await greetingPage(carried, parts, title);
  download(html, name);
  maker.saveMilliseconds = performance.now() - started;
  maker.saved++;
  $('page-status').textContent = `Saved ${name} (${(html.length / 1e6).toFixed(1)} MB): send that one file.`;
}

async function openPage(file) {
  let opened;
  try {
    opened = await readGreetingPage(file);
    const problem = rules.checkGreeting(opened);
    if (problem !== '') throw new Error(`${file.name}: ${problem}.`);
  } catch (error) {
    alertAt('page-alert', error.message);
    return;
  }
  alertAt('page-alert', '');
  // Resources the page lacks come from the built-in greeting.
  const ids = new Set(opened.map((entry) => entry.id));
  greeting = newGreeting([...opened, ...builtIn.filter((entry) => !ids.has(entry.id))]);
  showPhotos();
  $('lines').value = '';
  $('line-widths').replaceChildren();
  $('title').value = '';
  $('title').placeholder = baseTitle(greeting);
  $('tune-info').textContent = `The tune of ${file.name}.`;
  $('tune-reset').hidden = true;
  $('background-reset').hidden = true;
  for (const id of ['photos-alert', 'background-alert', 'lines-alert', 'title-alert', 'tune-alert']) alertAt(id, '');
  $('page-status').textContent = `Opened ${file.name}: what you change replaces its part, the rest stays as it was.`;
  changed();
}

// Start ------------------------------------------------------------------------------
function wire() {
  $('photos').addEventListener('change', async (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    await addPhotos(files);
  });
  const field = $('photos-field');
  field.addEventListener('dragover', (event) => {
    event.preventDefault();
    field.classList.add('drop');
  });
  field.addEventListener('dragleave', () => field.classList.remove('drop'));
  field.addEventListener('drop', (event) => {
    event.preventDefault();
    field.classList.remove('drop');
    addPhotos([...event.dataTransfer.files]);
  });
  $('background').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) await setBackground(file);
  });
  $('background-reset').addEventListener('click', () => {
    if (greeting.background) greeting.background.bitmap.close();
    greeting.background = null;
    $('background-reset').hidden = true;
    changed();
  });
  $('lines').addEventListener('input', linesTyped);
  $('title').addEventListener('input', titleTyped);
  $('tune').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) await setTune(file);
  });
  $('tune-reset').addEventListener('click', () => {
    greeting.tune = null;
    $('tune-info').textContent = 'The built-in tune.';
    $('tune-reset').hidden = true;
    changed();
  });
  $('save').addEventListener('click', save);
  // "Save video": webvideo/'s controls (the classic script WobixVideo), fed
  // the greeting as it stands and named like the saved page.
  WobixVideo.attachVideoControls({
    lengthInput: $('video-length'), saveButton: $('save-video'), cancelButton: $('cancel-video'),
    progress: $('video-progress'), status: $('video-status'), problem: $('video-problem'),
    entries: () => entries(greeting),
    fileName: () => pageFileName(titleNow()).replace(/\.html$/, '.mp4'),
    // The preview rests meanwhile: its drawing would starve the video's in a
    // browser that draws in software (one renderer for both); it comes back after.
    onWork: (working) => {
      videoWorking = working;
      preview.rest(working);
      if (working) {
        $('preview-status').textContent = 'The preview rests while the video is made.';
      } else {
        changed();
      }
    },
  });
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) await openPage(file);
  });
  // A preview that started before the person did anything may have no
  // sound (browsers start sound only after a click or key): it may start then.
  const sound = () => {
    window.removeEventListener('pointerdown', sound, true);
    window.removeEventListener('keydown', sound, true);
    preview.sound();
  };
  window.addEventListener('pointerdown', sound, true);
  window.addEventListener('keydown', sound, true);
}

async function main() {
  try {
    carried = await carriedPage();
    preview = createPreview($('preview'), { pause: $('preview-pause'), mute: $('preview-mute'),
                                            caption: $('preview-title') });
    [, builtIn] = await Promise.all([rules.loadRules(), pageEntries(carried)]);
  } catch (error) {
    $('preview-status').textContent = `The maker cannot start: ${error.message}`;
    return;
  }
  greeting = newGreeting(builtIn);
  $('title').placeholder = baseTitle(greeting) || rules.defaultTitle();
  wire();
  maker.ready = true;
  document.body.dataset.ready = 'true';
  // The built-in greeting starts once the controls work (it shares the
  // page's thread: started first, it held the controls back by a third).
  changed();
}

main();

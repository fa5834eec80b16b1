// main: the maker page's controls and what they change. It opens on the
// built-in greeting, playing; every change the person makes is checked
// (a problem is shown next to its control, in its role="alert" element, as
// one sentence naming the file, and the greeting keeps what it had; the
// sentence goes once it is no longer true) and then shown in the preview.
// Save downloads the greeting page (Send hands it to the share sheet where
// the browser has one); Open reads one back, every part of it editable again.
// Every word on the page comes from words.js, in the browser's language or
// the one picked in the Language menu. The occasion and the name choose the
// greeting's built-in parts (occasion.js), whose words follow the Language
// menu too; a name the occasion refuses is said next to its field.
//
// Test hook: window.maker (ready, the last preview's generation and times,
// the last save's time).

import * as rules from './rules.js';
import { decodePicture, drawSlot, dragShift } from './pictures.js';
import { checkLines, measureLine, splitLines } from './lettering.js';
import { readTune } from './tune.js';
import { newGreeting, baseTitle, entries } from './greeting.js';
import { carriedPage, pageEntries, greetingPage, pageFileName, download, readGreetingPage, canSend,
         send } from './pages.js';
import { createPreview } from './preview.js';
import { kPhotoKeep, backgroundKeep, recordEntry, openedGreeting } from './record.js';
import { t, kLanguages, chooseLanguage, setLanguage, currentLanguage, direction } from './words.js';
import { kDefaultOccasion, occasionList, occasionGreeting, occasionTune, occasionWords, nameProblem, personOf,
         isBuiltInGreeting } from './occasion.js';

const kRefreshDelay = 60;      // milliseconds a burst of changes (typing) is gathered
const kArrowSteps = 16;        // an arrow key moves a crop by this share of its thumbnail
const kThumbnailWidth = 128;   // a thumbnail's drawing width (shown at half on the page)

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
  sent: 0,
  // The occasion's words as the library gives them (for the tests to compare).
  occasionWords: (key, language, name) => occasionWords(key, language, name),
  words: () => (greeting ? greeting.occasionWords : null),  // the built-in words shown, null: data/'s
};
window.maker = maker;

let carried = '';
let builtIn = [];
let greeting = null;
let preview = null;
let refreshTimer = null;
let videoWorking = false;  // a video is being made: the preview rests
let untouched = true;  // nothing changed yet: the preview shows the built-in greeting
let shownReason = 'start';  // what the next preview shows: 'start', 'change', 'again' or 'opened'
let openedName = '';
let lastVideo = null;  // {blob, name} of the video made last, for Send video
const said = new Map();  // element id -> {key, values} it says, or a plain {text}

// Words ----------------------------------------------------------------------------
function wordsOf(entry) {
  if (!entry) return '';
  return entry.key ? t(entry.key, entry.values) : entry.text;
}

// Says key with values in the element (an alert or a status); no key: nothing.
function say(id, key, values) {
  said.set(id, key ? { key, values } : null);
  $(id).textContent = wordsOf(said.get(id));
}

// A thrown problem in words: its own key where it has one, else the English
// sentences of pictures.js and tune.js read for their meaning.
function problemWords(error) {
  if (error && error.word) return error.word;
  const message = String(error && error.message ? error.message : error);
  const patterns = [
    [/^(.*): not a picture \(.*\)\.$/, (m) => ['notPicture', { file: m[1] }]],
    [/^(.*): the picture is damaged or in a form this browser cannot decode\.$/, (m) => ['pictureDamaged', { file: m[1] }]],
    [/^(.*): this browser cannot decode HEIC pictures.*$/, (m) => ['heic', { file: m[1] }]],
    [/^(.*): the picture is (\d+) x (\d+) pixels;.*$/,
     (m) => ['pictureTooLarge', { file: m[1], mp: Math.round(m[2] * m[3] / 1e6) }]],
    [/^(.*): the file is (\d+) bytes, larger than a tune may be \((\d+)\)\.$/,
     (m) => ['tuneTooLarge', { file: m[1], mb: (m[2] / 1e6).toFixed(1), max: Math.round(m[3] / 1048576) }]],
    [/^(.*): not an XM module\b.*$/, (m) => ['notTune', { file: m[1] }]],
    [/^(.*\.xm): (.*)\.$/i, (m) => ['tuneRefused', { file: m[1], why: m[2] }]],
    [/^(.*): the file cannot be read\.$/, (m) => ['unreadable', { file: m[1] }]],
  ];
  for (const [pattern, words] of patterns) {
    const match = pattern.exec(message);
    if (match) {
      const [key, values] = words(match);
      return { key, values };
    }
  }
  return { text: message };
}

// The greeting rule's refusal of an opened page in the person's words: a title
// too long in letters, a part too large by its name; other sentences as the
// rule says them.
const kPartWords = { 102: 'partTune', 106: 'partMask', 107: 'partBackground', 150: 'partRecord' };
function pageRefusal(file, parts, problem) {
  const error = new Error(`${file}: ${problem}.`);
  const title = /^the title is (\d+) bytes long, at most (\d+) fit$/.exec(problem);
  if (title) {
    const entry = parts.find((part) => part.id === 140);
    const text = entry ? new TextDecoder().decode(entry.bytes) : '';
    const over = Math.max(1, Math.ceil((title[1] - title[2]) / (title[1] / Math.max(1, letterCount(text)))));
    error.word = { key: 'pageTitleTooLong', values: { file, over, count: over } };
  }
  const part = /^resource (\d+) \(.*\) is \d+ bytes, more than \d+$/.exec(problem);
  if (part) {
    const id = Number(part[1]);
    const key = kPartWords[id] || (id >= 126 && id <= 135 ? 'partStrip' : 'partPhoto');
    error.word = { key: 'pagePartTooLarge', values: { file, part: t(key) } };
  }
  return error;
}

function sayProblem(id, error) {
  const words = problemWords(error);
  said.set(id, words);
  $(id).textContent = wordsOf(words);
}

// Every word of the page in the current language, and its direction.
function applyWords() {
  const language = currentLanguage();
  document.documentElement.lang = language;
  document.documentElement.dir = direction(language);
  document.title = t('pageTitle');
  for (const element of document.querySelectorAll('[data-word]')) {
    element.textContent = t(element.dataset.word, { version: $('version') ? $('version').textContent : '' });
  }
  for (const element of document.querySelectorAll('[data-word-label]')) {
    element.setAttribute('aria-label', t(element.dataset.wordLabel));
  }
  for (const element of document.querySelectorAll('[data-word-title]')) {
    element.title = t(element.dataset.wordTitle);
  }
  for (const element of document.querySelectorAll('[data-word-placeholder]')) {
    element.placeholder = t(element.dataset.wordPlaceholder);
  }
  // The menu's own name also in English, for someone who cannot read the one shown.
  $('language-label').textContent = language === 'en' ? t('language') : `${t('language')} (Language)`;
  $('footer-text').textContent = t('footer', { version: $('version').textContent });
  for (const option of $('occasion').options) option.textContent = t(occasionWordKey(option.value));
  for (const [id, entry] of said) $(id).textContent = wordsOf(entry);
  if (greeting) {
    showPhotos();
    showParts();
    linesTyped();
  }
}

// The occasion's words' key: 'new-year' -> 'occasionNewYear'.
function occasionWordKey(key) {
  return `occasion${key.replace(/(^|-)(\w)/g, (whole, dash, letter) => letter.toUpperCase())}`;
}

// The greeting's built-in parts for its occasion, language and name (with
// the title's placeholder); the name's problem ({key, values}) and nothing
// changed when the occasion refuses the name.
function rebase(occasion = greeting.occasion, language = greeting.language, name = greeting.name) {
  const made = occasionGreeting(builtIn, occasion, language, name);
  if (made.problem) return made.problem;
  greeting.occasion = occasion;
  greeting.language = language;
  greeting.name = personOf(name);
  greeting.base = new Map(made.entries.map(({ id, bytes }) => [id, bytes]));
  greeting.occasionWords = made.words;
  $('title').placeholder = baseTitle(greeting) || rules.defaultTitle();
  return null;
}

function occasionChosen() {
  const problem = rebase($('occasion').value);
  if (problem) {
    $('occasion').value = greeting.occasion;  // the greeting keeps what it had
    say('name-alert', problem.key, problem.values);
    return;
  }
  say('name-alert', null);
  showParts();
  changed();
}

function nameTyped() {
  const name = $('name').value;
  const problem = nameProblem(greeting.occasion, greeting.language, name);
  if (problem) {
    say('name-alert', problem.key, problem.values);
    return;
  }
  say('name-alert', null);
  if (personOf(name) === greeting.name) return;
  rebase(greeting.occasion, greeting.language, name);
  showParts();
  changed(true, 'change', kRefreshDelay);
}

// The Language menu changed: the occasion's words follow it.
function languageChosen(language) {
  if (language === greeting.language) return;
  if (isBuiltInGreeting(greeting.occasion, greeting.name)) {
    greeting.language = language;
    return;
  }
  const problem = rebase(greeting.occasion, language);
  if (problem) {
    say('name-alert', problem.key, problem.values);
    return;
  }
  say('name-alert', null);
  showParts();
  changed();
}

function titleNow() {
  return greeting.title !== '' ? greeting.title : baseTitle(greeting) || rules.defaultTitle();
}

// Preview ----------------------------------------------------------------------------
// Shows the greeting as it stands in the preview.
async function refresh() {
  refreshTimer = null;
  if (videoWorking) return;  // the video's end shows the greeting as it then stands
  const changedAt = maker.changedAt;
  const change = maker.changes;
  const reason = shownReason;
  say('preview-status', 'updating');
  const started = performance.now();
  const files = entries(greeting);
  maker.pageMilliseconds = performance.now() - started;
  const shown = await preview.show(files, titleNow(), change);
  if (shown && change === maker.changes) {
    maker.shownChange = change;
    maker.previewMilliseconds = performance.now() - changedAt;
    if (reason === 'change') {
      say('preview-status', 'shownChange', { seconds: (maker.previewMilliseconds / 1000).toFixed(1) });
    } else if (reason === 'opened') {
      say('preview-status', 'shownOpened', { file: openedName });
    } else if (reason === 'again' && !untouched) {
      say('preview-status', 'shownAgain');
    } else {
      say('preview-status', untouched ? 'shownBuiltIn' : 'shownAgain');
    }
  }
}

// After work that then failed (no change): the preview kept playing what it
// had, and the status says so.
function reshow() {
  if (refreshTimer === null) say('preview-status', untouched ? 'shownBuiltIn' : 'shownAgain');
}

// A change to show, after delay milliseconds in which more may follow
// (typing); touched false: the same greeting shown again.
function changed(touched = true, reason = touched ? 'change' : 'again', delay = 0) {
  if (touched) untouched = false;
  shownReason = reason;
  maker.changes++;
  maker.changedAt = performance.now();
  if (refreshTimer !== null) clearTimeout(refreshTimer);
  refreshTimer = setTimeout(refresh, delay);
}

// Photos ---------------------------------------------------------------------------
function photoName(picture) {
  return picture.pageNumber && !picture.name ? t('photoFromPage', { n: picture.pageNumber }) : picture.name;
}

// After the list changed: the alerts that spoke of the list as it was go.
function photosChanged() {
  say('photos-alert', null);
  showPhotos();
  changed();
}

// Moves photo from to index to (both in the list), keeping the keyboard on it.
function movePhoto(from, to, focusSelector) {
  if (to < 0 || to >= greeting.photos.length || to === from) return;
  const [picture] = greeting.photos.splice(from, 1);
  greeting.photos.splice(to, 0, picture);
  photosChanged();
  focusPhoto(to, focusSelector);
}

// The keyboard on an item of the list (its control of that kind, else its
// thumbnail), or on the list when it is empty.
function focusPhoto(index, selector = 'canvas') {
  const items = $('photo-list').children;
  if (items.length === 0) {
    $('photo-list').focus();
    return;
  }
  const item = items[Math.min(index, items.length - 1)];
  const wanted = item.querySelector(selector);
  (wanted && !wanted.disabled ? wanted : item.querySelector('canvas')).focus();
}

// Removes a photo; the keyboard goes to the next one, or to the list.
function removePhoto(index) {
  const [picture] = greeting.photos.splice(index, 1);
  picture.bitmap.close();
  photosChanged();
  if (index < greeting.photos.length) focusPhoto(index, '.remove');
  else $('photo-list').focus();
}

// Dragging ☰ (mouse, pen or touch) moves the photo to the item it is let go
// over; the arrow keys on it move it by one.
function wireReorder(handle, index) {
  let dragging = false;
  const itemAt = (event) => {
    const items = [...$('photo-list').children];
    for (let i = 0; i < items.length; i++) {
      const box = items[i].getBoundingClientRect();
      if (event.clientY >= box.top && event.clientY < box.bottom) return i;
    }
    if (items.length === 0) return -1;
    return event.clientY < items[0].getBoundingClientRect().top ? 0 : items.length - 1;
  };
  const mark = (target) => {
    [...$('photo-list').children].forEach((item, i) => item.classList.toggle('drop-here', i === target && i !== index));
  };
  // A finger on ☰ drags the photo, not the page.
  handle.addEventListener('touchstart', (event) => event.preventDefault(), { passive: false });
  handle.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    dragging = true;
    handle.closest('li').classList.add('dragged');
  });
  handle.addEventListener('pointermove', (event) => {
    if (dragging) mark(itemAt(event));
  });
  const finish = (event, take) => {
    if (!dragging) return;
    dragging = false;
    mark(-1);
    handle.closest('li').classList.remove('dragged');
    const target = take ? itemAt(event) : -1;
    if (target >= 0 && target !== index) movePhoto(index, target, '.reorder');
  };
  handle.addEventListener('pointerup', (event) => finish(event, true));
  handle.addEventListener('pointercancel', (event) => finish(event, false));
  // With the keyboard: the up and down arrows on ☰.
  handle.addEventListener('keydown', (event) => {
    const by = { ArrowUp: -1, ArrowDown: 1 }[event.key];
    if (!by) return;
    event.preventDefault();
    movePhoto(index, index + by, '.reorder');
  });
}

// The thumbnail: the slot's shape (slot 1 is 4:3), the crop moved by dragging
// it or by the arrow keys while it has the keyboard.
function thumbnail(picture, index) {
  const canvas = document.createElement('canvas');
  canvas.width = kThumbnailWidth;
  canvas.height = Math.round(kThumbnailWidth * rules.photoShownHeight(index) / rules.photoSize());
  canvas.tabIndex = 0;
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', t('photoLabel', { name: photoName(picture) }));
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
  const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  canvas.addEventListener('keydown', (event) => {
    const arrow = arrows[event.key];
    if (!arrow) return;
    event.preventDefault();
    // An arrow moves the picture as dragging it that way does.
    const step = canvas.width / kArrowSteps;
    picture.shift = dragShift(picture, index, canvas.width, arrow[0] * step, arrow[1] * step);
    drawSlot(canvas, picture, index);
    changed();
  });
  return canvas;
}

function showPhotos() {
  const list = $('photo-list');
  list.replaceChildren();
  greeting.photos.forEach((picture, index) => {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    const named = document.createElement('bdi');  // a file name keeps its own direction
    named.textContent = photoName(picture);
    name.append(`${index + 1}. `, named);
    const buttons = document.createElement('span');
    buttons.className = 'item-actions';
    const button = (className, text, label, action, disabled = false) => {
      const element = document.createElement('button');
      element.type = 'button';
      element.className = className;
      element.textContent = text;
      element.setAttribute('aria-label', t(label, { name: photoName(picture) }));
      element.disabled = disabled;
      if (action) element.addEventListener('click', action);
      buttons.append(element);
      return element;
    };
    button('up', '↑', 'moveUp', () => movePhoto(index, index - 1, '.up'), index === 0);
    button('down', '↓', 'moveDown', () => movePhoto(index, index + 1, '.down'), index === greeting.photos.length - 1);
    const remove = button('remove', t('remove'), 'removeLabel', () => removePhoto(index));
    remove.setAttribute('aria-label', t('removeLabel', { name: photoName(picture) }));
    const grip = button('reorder', '☰', 'reorder', null);
    wireReorder(grip, index);
    item.append(thumbnail(picture, index), name, buttons);
    list.append(item);
  });
  $('photos-reset').hidden = greeting.photos.length === 0;
}

async function addPhotos(files) {
  if (files.length === 0) return;
  const count = greeting.photos.length + files.length;
  if (count > rules.photoCount()) {
    say('photos-alert', 'tooManyPhotos', { count, max: rules.photoCount() });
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
    sayProblem('photos-alert', error);
    reshow();
    return;
  } finally {
    preview.rest(false);
  }
  greeting.photos.push(...pictures);
  photosChanged();
}

// Background, lines, title, tune: what each shows and its way back ---------------------
function showParts() {
  const background = greeting.background;
  say('background-info', background ? 'backgroundOwn' : 'backgroundBuiltIn',
      background ? { name: background.name || t('backgroundFromPage') } : {});
  $('background-reset').hidden = !background;
  $('lines-reset').hidden = greeting.lines.length === 0 && !greeting.pageStrips && $('lines').value === '';
  $('lines-from-page').hidden = !greeting.pageStrips;
  $('title-reset').hidden = greeting.title === '' && $('title').value === '';
  $('tune-reset').hidden = !greeting.tune;
  showTune();
}

const minutes = (seconds) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;

function showTune() {
  const tune = greeting.tune;
  if (!tune) {
    const own = isBuiltInGreeting(greeting.occasion, greeting.name) ? null : occasionTune(greeting.occasion);
    if (own && own.ok) {
      say('tune-info', 'tuneOccasion', { title: `"${own.title.trim()}"`, channels: own.channels,
                                          length: minutes(own.seconds) });
    } else {
      say('tune-info', 'tuneBuiltIn');
    }
    return;
  }
  const title = tune.title.trim() !== '' ? `"${tune.title.trim()}"` : tune.name;
  const main = tune.seconds < 0 ? t('tuneEndless', { title, channels: tune.channels })
    : t('tuneInfo', { title, channels: tune.channels,
                      length: `${Math.floor(tune.seconds / 60)}:${String(Math.floor(tune.seconds % 60)).padStart(2, '0')}` });
  said.set('tune-info', { text: tune.warning ? `${main} ${t('tuneCut', { where: tune.warning })}` : main });
  $('tune-info').textContent = said.get('tune-info').text;
}

async function setBackground(file) {
  let picture;
  preview.rest(true);
  try {
    picture = await decodePicture(file, backgroundKeep());
  } catch (error) {
    sayProblem('background-alert', error);
    reshow();
    return;
  } finally {
    preview.rest(false);
  }
  say('background-alert', null);
  if (greeting.background) greeting.background.bitmap.close();
  greeting.background = picture;
  showParts();
  changed();
}

// Graphemes, so an emoji or an accented letter counts once.
function letterCount(line) {
  if (typeof Intl !== 'undefined' && Intl.Segmenter) return [...new Intl.Segmenter().segment(line)].length;
  return [...line].length;
}

// Letters of the line that fit into (or spill over) its narrowest strip.
function lineRoom(lines, widths) {
  const rooms = lines.map(() => Infinity);
  for (let slot = 0; slot < rules.stripCount(); slot++) {
    const line = rules.lineOfStrip(slot, lines.length);
    rooms[line] = Math.min(rooms[line], rules.stripRoom(slot));
  }
  return lines.map((line, i) => {
    const perLetter = widths[i] > 0 ? widths[i] / Math.max(1, letterCount(line)) : measureLine('n');
    const spare = (rooms[i] - widths[i]) / Math.max(1, perLetter);
    return spare >= 0 ? { fits: true, left: Math.floor(spare) } : { fits: false, over: Math.ceil(-spare) };
  });
}

function linesTyped() {
  const text = $('lines').value;
  const checked = checkLines(text);
  const list = $('line-widths');
  list.replaceChildren();
  const lines = splitLines(text);
  if (checked.widths && lines.length <= rules.stripCount()) {
    const rooms = lineRoom(lines, checked.widths);
    rooms.forEach((room, i) => {
      const item = document.createElement('li');
      item.textContent = room.fits ? t('lineFits', { n: i + 1, left: room.left, count: room.left })
        : t('lineOver', { n: i + 1, over: room.over, count: room.over });
      item.value = i + 1;
      list.append(item);
    });
    const first = rooms.findIndex((room) => !room.fits);
    if (first >= 0) {
      say('lines-alert', 'lineTooLong', { n: first + 1, over: rooms[first].over, count: rooms[first].over });
      showParts();
      return;
    }
  }
  if (checked.problem) {
    if (lines.length > rules.stripCount()) say('lines-alert', 'tooManyLines', { count: lines.length, max: rules.stripCount() });
    else sayProblem('lines-alert', { message: checked.problem });
    showParts();
    return;
  }
  say('lines-alert', null);
  const same = checked.lines.join('\n') === greeting.lines.join('\n') && checked.lines.length === greeting.lines.length;
  if (same && !(checked.lines.length > 0 && greeting.pageStrips)) {
    showParts();
    return;
  }
  greeting.lines = checked.lines;
  if (checked.lines.length > 0) greeting.pageStrips = null;  // typed lines replace the page's strips
  showParts();
  changed(true, 'change', kRefreshDelay);
}

// The title rule's sentence in the person's words.
function titleProblem(text, problem) {
  if (/control character/.test(problem)) return { key: 'titleControl' };
  const bytes = /(\d+) bytes long, at most (\d+)/.exec(problem);
  if (bytes) {
    const perLetter = bytes[1] / Math.max(1, letterCount(text));
    const over = Math.max(1, Math.ceil((bytes[1] - bytes[2]) / perLetter));
    return { key: 'titleTooLong', values: { over, count: over } };
  }
  return { key: 'titleOther', values: { why: problem } };
}

function titleTyped() {
  const text = $('title').value;
  if (text !== '') {
    const problem = rules.checkTitle(text);
    if (problem) {
      const words = titleProblem(text, problem);
      say('title-alert', words.key, words.values);
      showParts();
      return;
    }
  }
  say('title-alert', null);
  const same = text === greeting.title;
  greeting.title = text;
  showParts();
  if (!same) changed(true, 'change', kRefreshDelay);
}

async function setTune(file) {
  let tune;
  try {
    tune = await readTune(file);
  } catch (error) {
    sayProblem('tune-alert', error);
    return;
  }
  say('tune-alert', null);
  greeting.tune = tune;
  showParts();
  changed();
}

// Pages ------------------------------------------------------------------------------
// The page as it stands, with the maker's record so it can be edited again.
async function savedPage() {
  const title = titleNow();
  const problem = rules.checkGreeting(entries(greeting));
  if (problem !== '') throw new Error(problem);
  const record = await recordEntry(greeting, greeting.language);
  const html = await greetingPage(carried, [...entries(greeting), record], title);
  return { html, name: pageFileName(title), title };
}

async function save() {
  const started = performance.now();
  let page;
  try {
    page = await savedPage();
  } catch (error) {
    say('page-alert', 'saveFailed', { why: error.message });
    return;
  }
  download(page.html, page.name);
  maker.saveMilliseconds = performance.now() - started;
  maker.saved++;
  say('page-alert', null);
  say('page-status', 'saved', { file: page.name, mb: (page.html.length / 1e6).toFixed(1) });
}

async function sendPage() {
  let page;
  try {
    page = await savedPage();
  } catch (error) {
    say('page-alert', 'saveFailed', { why: error.message });
    return;
  }
  try {
    if (!(await send(page.html, page.name, page.title))) return;
  } catch (error) {
    say('page-alert', 'saveFailed', { why: error.message });
    return;
  }
  maker.sent++;
  say('page-alert', null);
  say('page-status', 'shared', { file: page.name, mb: (page.html.length / 1e6).toFixed(1) });
}

async function sendVideo() {
  if (!lastVideo) return;
  try {
    if (!(await send(lastVideo.blob, lastVideo.name, titleNow(), 'video/mp4'))) return;
  } catch (error) {
    say('video-send-alert', 'saveFailed', { why: error.message });
    return;
  }
  maker.sent++;
  say('video-send-alert', null);
  say('page-status', 'shared', { file: lastVideo.name, mb: (lastVideo.blob.size / 1e6).toFixed(1) });
}

// Puts the controls to what the greeting holds (after Open).
function showGreeting() {
  $('occasion').value = greeting.occasion;
  $('name').value = greeting.name;
  $('lines').value = greeting.lines.join('\n');
  $('title').value = greeting.title;
  $('title').placeholder = baseTitle(greeting) || rules.defaultTitle();
  for (const id of ['name-alert', 'photos-alert', 'background-alert', 'lines-alert', 'title-alert', 'tune-alert']) {
    say(id, null);
  }
  showPhotos();
  linesTyped();
  showParts();
}

async function openPage(file) {
  let opened;
  try {
    const pageParts = await readGreetingPage(file);
    const problem = rules.checkGreeting(pageParts);
    if (problem !== '') throw pageRefusal(file.name, pageParts, problem);
    opened = await openedGreeting(pageParts, builtIn, file.name);
  } catch (error) {
    sayProblem('page-alert', error);
    return;
  }
  say('page-alert', null);
  for (const picture of greeting.photos) picture.bitmap.close();
  if (greeting.background) greeting.background.bitmap.close();
  greeting = opened.greeting;
  // The occasion's words in the language the page was saved in, for the name it names.
  const occasion = rules.findOccasion(greeting.occasion);
  const language = kLanguages.some(({ code }) => code === opened.language) ? opened.language : currentLanguage();
  greeting.occasion = occasion >= 0 ? rules.occasionKey(occasion) : kDefaultOccasion;
  greeting.language = language;
  if (rebase(greeting.occasion, language, greeting.name)) rebase(greeting.occasion, language, '');
  openedName = file.name;
  showGreeting();
  say('page-status', opened.fromRecord ? 'opened' : 'openedOld', { file: file.name });
  changed(true, 'opened');
}

// Start ------------------------------------------------------------------------------
function wireLanguage() {
  const menu = $('language');
  for (const { code, name } of kLanguages) {
    const option = document.createElement('option');
    option.value = code;
    option.textContent = name;
    option.lang = code;
    menu.append(option);
  }
  menu.value = currentLanguage();
  menu.addEventListener('change', () => {
    setLanguage(menu.value);
    if (greeting) languageChosen(menu.value);
    applyWords();
  });
}

function wireOccasion() {
  const menu = $('occasion');
  for (const { key } of occasionList()) {
    const option = document.createElement('option');
    option.value = key;
    option.textContent = t(occasionWordKey(key));
    menu.append(option);
  }
  menu.value = greeting.occasion;
  menu.addEventListener('change', occasionChosen);
  $('name').addEventListener('input', nameTyped);
}

function wire() {
  $('photos').addEventListener('change', async (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    await addPhotos(files);
  });
  const field = $('photos-field');
  field.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
    event.preventDefault();
    field.classList.add('drop');
  });
  field.addEventListener('dragleave', () => field.classList.remove('drop'));
  field.addEventListener('drop', (event) => {
    event.preventDefault();
    field.classList.remove('drop');
    addPhotos([...event.dataTransfer.files]);
  });
  $('photos-reset').addEventListener('click', () => {
    for (const picture of greeting.photos) picture.bitmap.close();
    greeting.photos = [];
    photosChanged();
    $('photos').focus();
  });
  $('background').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) await setBackground(file);
  });
  $('background-reset').addEventListener('click', () => {
    if (greeting.background) greeting.background.bitmap.close();
    greeting.background = null;
    say('background-alert', null);
    showParts();
    $('background').focus();
    changed();
  });
  $('lines').addEventListener('input', linesTyped);
  $('lines-reset').addEventListener('click', () => {
    $('lines').value = '';
    greeting.pageStrips = null;
    greeting.lines = [];
    linesTyped();
    $('lines').focus();
    changed();
  });
  $('title').addEventListener('input', titleTyped);
  $('title-reset').addEventListener('click', () => {
    $('title').value = '';
    titleTyped();
    $('title').focus();
  });
  $('tune').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) await setTune(file);
  });
  $('tune-reset').addEventListener('click', () => {
    greeting.tune = null;
    say('tune-alert', null);
    showParts();
    $('tune').focus();
    changed();
  });
  $('save').addEventListener('click', save);
  $('send').hidden = !canSend();
  $('send').addEventListener('click', sendPage);
  $('send-video').addEventListener('click', sendVideo);
  // "Save video": webvideo/'s controls (the classic script WobixVideo), fed
  // the greeting as it stands and named like the saved page.
  WobixVideo.attachVideoControls({
    lengthInput: $('video-length'), saveButton: $('save-video'), cancelButton: $('cancel-video'),
    progress: $('video-progress'), status: $('video-status'), problem: $('video-problem'),
    entries: () => entries(greeting),
    fileName: () => pageFileName(titleNow()).replace(/\.html$/, '.mp4'),
    // Their words in the maker's language, looked up as they are said.
    words: {
      badLength: (text) => t('videoBadLength', { text }),
      get making() { return t('videoMaking'); },
      progress: (percent, left) => t('videoProgressText', { percent, left }),
      saved: (file, mb) => t('videoSaved', { file, mb }),
      get cancelled() { return t('videoCancelled'); },
    },
    // The video made is also offered to the share sheet where there is one.
    onVideo: (blob, name) => {
      lastVideo = { blob, name };
      $('send-video').hidden = !canSend('video/mp4');
    },
    // The preview rests meanwhile: its drawing would starve the video's in a
    // browser that draws in software (one renderer for both); it comes back after.
    onWork: (working) => {
      videoWorking = working;
      preview.rest(working);
      if (working) {
        say('preview-status', 'previewRests');
      } else {
        changed(false);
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
  chooseLanguage(navigator.languages || [navigator.language]);
  wireLanguage();
  applyWords();
  say('preview-status', 'starting');
  try {
    carried = await carriedPage();
    preview = createPreview($('preview'), { pause: $('preview-pause'), mute: $('preview-mute'),
                                            caption: $('preview-title') });
    applyWords();  // the preview's buttons in the maker's language
    [, builtIn] = await Promise.all([rules.loadRules(), pageEntries(carried)]);
  } catch (error) {
    say('preview-status', 'cannotStart', { why: error.message });
    return;
  }
  greeting = newGreeting(builtIn);
  greeting.language = currentLanguage();
  $('title').placeholder = baseTitle(greeting) || rules.defaultTitle();
  wireOccasion();
  wire();
  showParts();
  maker.ready = true;
  document.body.dataset.ready = 'true';
  // The built-in greeting starts once the controls work (it shares the
  // page's thread: started first, it held the controls back by a third).
  changed(false, 'start');
}

main();

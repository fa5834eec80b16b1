// pages: the greeting page the maker carries (exactly the page make web
// builds), a new one made from it with the greeting's data, and a saved
// page read back. The data block itself is greeting/data_block.js's.
//
//   const carried = await carriedPage();            // the HTML text
//   const html = await greetingPage(carried, entries, title);
//   download(html, pageFileName(title));
//   const entries = await readGreetingPage(file);   // throws Error(sentence), error.word {key, values}

import { decodeDataBlock, encodeDataBlock, kDataBlockMaxBytes, pageDataText, replacePageDataText,
         replacePageTitle } from '../greeting/data_block.js';

// The largest page the maker opens (greeting_data.h: kPageMaxBytes).
const kPageMaxBytes = 64 * 1024 * 1024;

// The carried page (the maker's script global wobixGreetingPage).
export async function carriedPage() {
  return window.wobixGreetingPage;
}

// The resources the carried page holds: the built-in greeting.
export async function pageEntries(html) {
  return decodeDataBlock(pageDataText(html), kDataBlockMaxBytes);
}

// The page with the greeting's data and its title, as make web makes it.
export async function greetingPage(carried, entries, title) {
  const withData = replacePageDataText(carried, await encodeDataBlock(entries));
  return replacePageTitle(withData, title) ?? withData;
}

// A file name for the page from the title: its letters, digits and a few
// marks; greeting.html when nothing of it is usable.
export function pageFileName(title) {
  const name = title.normalize('NFC')
    .replace(/[^\p{L}\p{N}\p{M} ._,'()&+-]/gu, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^[.\s]+|[.\s]+$/g, '')
    .slice(0, 80)
    .trim();
  return (name === '' ? 'greeting' : name) + '.html';
}

// Hands the page to the browser's downloads.
export function download(html, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// An Error with the English sentence and the words' key (words.js) to say it in.
function refusal(message, key, values) {
  return Object.assign(new Error(message), { word: { key, values } });
}

// The resources of a saved greeting page. Throws an Error with one sentence
// naming the file.
export async function readGreetingPage(file) {
  const named = { file: file.name };
  if (file.size > kPageMaxBytes) {
    const mb = (file.size / 1e6).toFixed(1);
    throw refusal(`${file.name}: the file is ${mb} MB, larger than a greeting page may be.`, 'pageTooLarge',
                  { ...named, mb });
  }
  let html;
  try {
    html = await file.text();
  } catch (error) {
    throw refusal(`${file.name}: the file cannot be read.`, 'unreadable', named);
  }
  const text = pageDataText(html);
  if (text === null) {
    throw refusal(`${file.name}: not a greeting page (it holds no greeting data).`, 'notPage', named);
  }
  try {
    return await decodeDataBlock(text, kDataBlockMaxBytes);
  } catch (error) {
    throw refusal(`${file.name}: the greeting page is damaged (${error.message}).`, 'pageDamaged',
                  { ...named, why: error.message });
  }
}

// True where the browser can hand a file of that type to the system's share sheet (phones).
export function canSend(type = 'text/html') {
  if (!navigator.canShare || !navigator.share) return false;
  try {
    return navigator.canShare({ files: [new File([''], 'greeting', { type })] });
  } catch (error) {
    return false;
  }
}

// Hands the page (or a video: a Blob and its type) to the share sheet;
// false when the person closed it unsent.
export async function send(contents, name, title, type = 'text/html') {
  const file = new File([contents], name, { type });
  try {
    await navigator.share({ files: [file], title });
    return true;
  } catch (error) {
    if (error && error.name === 'AbortError') return false;
    throw error;
  }
}

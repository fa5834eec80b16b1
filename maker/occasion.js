// occasion: the greeting an occasion gives (greeting/occasions/ in the
// rules' WebAssembly): its background, six photos, mask and tune as the
// files make-greeting --occasion writes, its title, and its ten lines,
// lettered here as typed lines are. These are the greeting's built-in parts;
// what the person gives replaces them (greeting.js). The birthday occasion
// without a name is the demo's own built-in greeting (the carried page's
// data, as make-greeting --reset writes it), whatever the language.
//
//   const made = occasionGreeting(builtIn, 'christmas', 'de', 'Mia');
//   // {entries: [{id, bytes}], words: {title, lines}, tune: checked tune} or {problem: {key, values}}
//
// The pictures and the tune depend on the occasion alone and are made once
// each; the words on the occasion, the language and the name.

import * as rules from './rules.js';
import { checkLines, newStripStore, stripFiles } from './lettering.js';

const kTitleResource = 140;
const kFileResources = [102, 106, 107, 120, 121, 122, 123, 124, 125];
export const kDefaultOccasion = 'birthday';

const files = new Map();  // occasion number -> [{id, bytes}]
const tunes = new Map();  // occasion number -> the tune's check (rules.checkTune)
const strips = newStripStore();

// The occasions for the menu: [{key, number}] in the library's order.
export function occasionList() {
  const list = [];
  for (let number = 0; number < rules.occasionCount(); number++) list.push({ key: rules.occasionKey(number), number });
  return list;
}

// The name as the words use it ('' : none).
export const personOf = (name) => String(name || '').trim();

// True when the greeting is the demo's own built-in one.
export function isBuiltInGreeting(key, name) {
  return (key || kDefaultOccasion) === kDefaultOccasion && personOf(name) === '';
}

function occasionFiles(number) {
  if (!files.has(number)) {
    files.set(number, kFileResources.map((id) => ({ id, bytes: rules.occasionResource(number, 0, '', id) })));
  }
  return files.get(number);
}

// The occasion's tune as the tune check sees it (its title and length).
export function occasionTune(key) {
  const number = rules.findOccasion(key || kDefaultOccasion);
  if (number < 0) return null;
  if (!tunes.has(number)) tunes.set(number, rules.checkTune(occasionFiles(number).find((f) => f.id === 102).bytes));
  return tunes.get(number);
}

// The occasion's title and ten lines (one per strip, in slot order) in the
// language for the name; null for an unknown occasion or a refused name.
export function occasionWords(key, language, name) {
  const number = rules.findOccasion(key);
  const spoken = Math.max(0, rules.findLanguage(language || 'en'));
  if (number < 0) return null;
  const decoder = new TextDecoder();
  const title = rules.occasionResource(number, spoken, personOf(name), kTitleResource);
  if (!title) return null;
  const lines = [];
  for (let slot = 0; slot < rules.stripCount(); slot++) {
    lines.push(decoder.decode(rules.occasionResource(number, spoken, personOf(name), rules.stripResource(slot))));
  }
  return { title: decoder.decode(title), lines };
}

// Why the name cannot be the one a greeting is for, as {key, values}; null when it can.
export function nameProblem(key, language, name) {
  const person = personOf(name);
  if (person === '') return null;
  const refused = rules.checkOccasionName(person);
  if (refused !== '') {
    const long = /is (\d+) characters long; at most (\d+)/.exec(refused);
    if (long) return { key: 'nameTooLong', values: { length: long[1], max: long[2] } };
    if (/control character/.test(refused)) return { key: 'nameControl' };
    return { key: 'nameOther', values: { why: refused } };
  }
  const words = occasionWords(key, language, person);
  if (!words) return null;  // no such occasion: the built-in greeting, which has no name in it
  if (rules.checkTitle(words.title) !== '') return { key: 'nameTitle' };
  // The lines must fit their strips as this browser letters them.
  const checked = checkLines(words.lines.join('\n'));
  if (checked.problem) {
    const strip = checked.widths ? /strip (\d+)/.exec(checked.problem) : null;
    if (strip) return { key: 'nameTooWide', values: { n: strip[1] } };
    const character = /no font here draws (.+) \((U\+[0-9A-F]+)\)/.exec(checked.problem);
    if (character) return { key: 'nameNoFont', values: { character: character[1], code: character[2] } };
    return { key: 'nameOther', values: { why: checked.problem.replace(/\.$/, '') } };
  }
  return null;
}

// The greeting's built-in parts for the occasion, language and name over the
// carried page's entries (builtIn, [{id, bytes}]): {entries, words}, or
// {problem} for a name nameProblem refuses.
export function occasionGreeting(builtIn, key, language, name) {
  if (isBuiltInGreeting(key, name)) return { entries: builtIn, words: null };
  const number = rules.findOccasion(key);
  if (number < 0) return { entries: builtIn, words: null };
  const problem = nameProblem(key, language, name);
  if (problem) return { problem };
  const words = occasionWords(key, language, name);
  const made = new Map(builtIn.map(({ id, bytes }) => [id, bytes]));
  for (const { id, bytes } of occasionFiles(number)) made.set(id, bytes);
  made.set(kTitleResource, new TextEncoder().encode(words.title));
  for (const file of stripFiles(words.lines, strips)) made.set(file.id, file.bytes);
  const entries = [...made.entries()].sort((a, b) => a[0] - b[0]).map(([id, bytes]) => ({ id, bytes }));
  return { entries, words };
}

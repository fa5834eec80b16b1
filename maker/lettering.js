// lettering: the greeting's lines drawn by the browser's own text engine and
// fonts (any script, right to left, emoji), measured against each strip's
// room as the rules give it, and turned into the strips' grey files: white
// lettering whose grey is how much of each pixel it covers, so an emoji
// becomes a white silhouette of its shape (its coverage is its alpha).
//
//   const checked = checkLines(text);   // {lines} or {problem: sentence}
//   const files = stripFiles(checked.lines);  // [{id, bytes}] for every strip
//
// Nothing is baked in silently: a character that is not one (unassigned,
// private use) or that no font of this browser draws is refused by name, as
// make-greeting refuses it. A browser tells no page which fonts have which
// characters; what it does with a character no font has is draw the first
// font's "missing glyph" box. So a character is drawn alone and compared,
// pixel for pixel and in width, with a code point that can never have a
// glyph (a noncharacter) drawn the same way: the same drawing is that box.

import * as rules from './rules.js';

// What this module says, in one place (the maker's translations take them over).
export const kWords = {
  tooMany: (count, strips) => `Lines: ${count} lines are given, at most ${strips} fit (one per strip).`,
  tooLong: (slot, over, line, repeated, room) =>
    `Lines: strip ${slot} is ${over} pixels too long (line ${line}${repeated ? ', repeated there' : ''}; it has room for ${room}).`,
  notCharacter: (line, code, why) => `Lines: line ${line}: ${code} is not a character (${why}).`,
  noFont: (line, character, code) => `Lines: line ${line}: no font here draws ${character} (${code}).`,
  unassigned: 'unassigned',
  privateUse: 'private use',
};

const kFontFamilies = '"DejaVu Sans", "Noto Sans", "Segoe UI", Roboto, Helvetica, Arial, sans-serif';
// A line whose first strong character is Arabic, Hebrew, Syriac, Thaana or N'Ko reads from the right.
const kRightToLeftStart = /^[^\p{L}]*[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u;

let strip = null;  // the one canvas every line is measured and drawn on

function context() {
  if (!strip) {
    strip = new OffscreenCanvas(rules.stripWidth(), rules.stripHeight());
  }
  const drawing = strip.getContext('2d', { willReadFrequently: true });
  // The font's em that makes the letters about letterHeight pixels from top to bottom.
  drawing.font = `bold ${Math.round(rules.letterHeight() * 0.86)}px ${kFontFamilies}`;
  drawing.textBaseline = 'alphabetic';
  drawing.textAlign = 'left';
  drawing.fillStyle = '#fff';
  return drawing;
}

// A code point that never has a glyph: drawn, it is the missing-glyph box.
const kNeverDrawn = '\uFDD0';
// Characters a line may hold that are drawn as nothing (joiners, variation
// selectors, direction marks) and spaces: nothing to look for.
const kDrawnAsNothing = /^[\p{Default_Ignorable_Code_Point}\p{White_Space}]$/u;
const kNotCharacter = [[/^\p{Cn}$/u, 'unassigned'], [/^\p{Co}$/u, 'privateUse']];

let boxDrawing = null;  // the missing-glyph box: {width, pixels} (null: not drawn yet)
const drawnHere = new Map();  // character -> whether a font of this browser draws it

// A character drawn alone on the strip's canvas in the lettering's font: its
// width and the coverage of the pixels around it.
function drawAlone(character) {
  const drawing = context();
  const height = rules.stripHeight();
  const side = Math.min(rules.stripWidth(), 4 * height);
  drawing.direction = 'ltr';
  drawing.clearRect(0, 0, side, height);
  drawing.fillText(character, height, rules.stripBaseline());
  const rgba = drawing.getImageData(0, 0, side, height).data;
  const pixels = new Uint8Array(rgba.length / 4);
  for (let i = 0; i < pixels.length; i++) pixels[i] = rgba[i * 4 + 3];
  return { width: drawing.measureText(character).width, pixels };
}

function sameDrawing(a, b) {
  if (a.width !== b.width) return false;
  for (let i = 0; i < a.pixels.length; i++) if (a.pixels[i] !== b.pixels[i]) return false;
  return true;
}

// Whether some font of this browser draws the character.
function drawn(character) {
  if (kDrawnAsNothing.test(character)) return true;
  if (!drawnHere.has(character)) {
    if (!boxDrawing) boxDrawing = drawAlone(kNeverDrawn);
    // A browser that draws no box for a missing glyph cannot be asked: trust it.
    const box = boxDrawing.pixels.some((value) => value !== 0);
    drawnHere.set(character, !box || !sameDrawing(drawAlone(character), boxDrawing));
  }
  return drawnHere.get(character);
}

function codeName(character) {
  return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// The sentence for the first character of a line that is none or that no
// font draws, or null. number: the line's number from 1.
function characterProblem(line, number) {
  for (const character of line) {
    for (const [pattern, why] of kNotCharacter) {
      if (pattern.test(character)) return kWords.notCharacter(number, codeName(character), kWords[why]);
    }
    if (!drawn(character)) return kWords.noFont(number, character, codeName(character));
  }
  return null;
}

function direction(line) {
  return kRightToLeftStart.test(line) ? 'rtl' : 'ltr';
}

// The line's width in pixels as it is drawn.
export function measureLine(line) {
  const drawing = context();
  drawing.direction = direction(line);
  return Math.ceil(drawing.measureText(line.replace(/\t/g, ' ')).width);
}

// The lines of the text box: one per strip, blank lines at the end dropped.
export function splitLines(text) {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  return lines;
}

// The text's lines when every strip they land in has room for them; else
// {problem} with one sentence. An empty text: {lines: []} (the built-in strips).
export function checkLines(text) {
  const lines = splitLines(text);
  const strips = rules.stripCount();
  if (lines.length > strips) {
    return { problem: kWords.tooMany(lines.length, strips) };
  }
  if (lines.length === 0) return { lines };
  for (const [i, line] of lines.entries()) {
    const problem = characterProblem(line.replace(/\t/g, ' '), i + 1);
    if (problem) return { problem };
  }
  const widths = lines.map(measureLine);
  for (let slot = 0; slot < strips; slot++) {
    const line = rules.lineOfStrip(slot, lines.length);
    const room = rules.stripRoom(slot);
    if (widths[line] > room) {
      return { problem: kWords.tooLong(slot + 1, widths[line] - room, line + 1, line !== slot, room), widths };
    }
  }
  return { lines, widths };
}

// The coverage bytes of a line in strip slot (row 0 at the top).
export function stripCoverage(line, slot) {
  const drawing = context();
  const width = rules.stripWidth(), height = rules.stripHeight();
  drawing.clearRect(0, 0, width, height);
  const text = line.replace(/\t/g, ' ');
  const left = rules.stripLeft(slot, measureLine(text));
  drawing.direction = direction(text);
  drawing.fillText(text, left, rules.stripBaseline());
  const rgba = drawing.getImageData(0, 0, width, height).data;
  const coverage = new Uint8Array(width * height);
  for (let i = 0; i < coverage.length; i++) coverage[i] = rgba[i * 4 + 3];
  return coverage;
}

// The strip files made last, by slot and line: typing in one line redraws
// only the strips that show it. A store of its own for each kind of lines
// (typed ones, an occasion's), so one does not push out the other's.
export const newStripStore = () => ({ made: new Map() });
const typedStrips = newStripStore();

// The files of all strips for lines that passed checkLines (and not empty).
export function stripFiles(lines, store = typedStrips) {
  const files = [];
  const made = new Map();
  for (let slot = 0; slot < rules.stripCount(); slot++) {
    const line = lines[rules.lineOfStrip(slot, lines.length)];
    const key = `${slot}\n${line}`;
    const bytes = store.made.get(key) ?? rules.stripTga(stripCoverage(line, slot), slot);
    made.set(key, bytes);
    files.push({ id: rules.stripResource(slot), bytes });
  }
  store.made = made;
  return files;
}

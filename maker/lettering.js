// lettering: the greeting's lines drawn by the browser's own text engine and
// fonts (any script, right to left, emoji), measured against each strip's
// room as the rules give it, and turned into the strips' grey files: white
// lettering whose grey is how much of each pixel it covers, so an emoji
// becomes a white silhouette of its shape (its coverage is its alpha).
//
//   const checked = checkLines(text);   // {lines} or {problem: sentence}
//   const files = stripFiles(checked.lines);  // [{id, bytes}] for every strip

import * as rules from './rules.js';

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
    return { problem: `Lines: ${lines.length} lines are given, at most ${strips} fit (one per strip).` };
  }
  if (lines.length === 0) return { lines };
  const widths = lines.map(measureLine);
  for (let slot = 0; slot < strips; slot++) {
    const line = rules.lineOfStrip(slot, lines.length);
    const room = rules.stripRoom(slot);
    if (widths[line] > room) {
      return {
        problem: `Lines: strip ${slot + 1} is ${widths[line] - room} pixels too long (line ${line + 1}` +
          `${line !== slot ? ', repeated there' : ''}; it has room for ${room}).`,
        widths,
      };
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
// only the strips that show it.
let madeStrips = new Map();

// The files of all strips for lines that passed checkLines (and not empty).
export function stripFiles(lines) {
  const files = [];
  const made = new Map();
  for (let slot = 0; slot < rules.stripCount(); slot++) {
    const line = lines[rules.lineOfStrip(slot, lines.length)];
    const key = `${slot}\n${line}`;
    const bytes = madeStrips.get(key) ?? rules.stripTga(stripCoverage(line, slot), slot);
    made.set(key, bytes);
    files.push({ id: rules.stripResource(slot), bytes });
  }
  madeStrips = made;
  return files;
}

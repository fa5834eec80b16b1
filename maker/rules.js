// rules: the greeting's rules as the maker page asks them, answered by the
// C++ of maker/rules.cpp compiled to WebAssembly (the same code
// make-greeting runs): strip rooms and their repeat, photo slots and their
// crops, the title rule, the demo's module loader and the TGA layouts.
//
//   await loadRules();            // once, before anything else here
//   stripRoom(3); crop(...); checkTitle('Mia'); checkTune(bytes); ...
//
// Nothing here decides a rule itself; it only moves bytes and strings
// across. Every function is synchronous once loadRules has resolved.

let program = null;

export async function loadRules() {
  // Started by the page as soon as the program's script was read (else here):
  // createMakerRules is the emscripten program's factory, a classic script of the page.
  program = await (window.wobixMakerRules || createMakerRules());  // eslint-disable-line no-undef
}

// Calls fn with a copy of bytes in the program's memory.
function withBytes(bytes, fn) {
  const at = program._malloc(Math.max(1, bytes.length));
  try {
    program.HEAPU8.set(bytes, at);
    return fn(at);
  } finally {
    program._free(at);
  }
}

function withString(text, fn) {
  const size = program.lengthBytesUTF8(text) + 1;
  const at = program._malloc(size);
  try {
    program.stringToUTF8(text, at, size);
    return fn(at);
  } finally {
    program._free(at);
  }
}

// The bytes of the file the program handed out last.
function handedBytes(at) {
  return program.HEAPU8.slice(at, at + program._MakerBytesSize());
}

export const defaultTitle = () => program.UTF8ToString(program._MakerDefaultTitle());

// Lettering ----------------------------------------------------------------------
export const stripCount = () => program._MakerStripCount();
export const stripWidth = () => program._MakerStripWidth();
export const stripHeight = () => program._MakerStripHeight();
export const stripBaseline = () => program._MakerStripBaseline();
export const letterHeight = () => program._MakerLetterHeight();
export const stripResource = (slot) => program._MakerStripResource(slot);
// The pixels a line may take in strip slot (0..9).
export const stripRoom = (slot) => program._MakerStripRoom(slot);
// Where a line of that width starts in the strip.
export const stripLeft = (slot, width) => program._MakerStripLeft(slot, width);
// Which line (0-based) a strip shows when lineCount lines are given.
export const lineOfStrip = (slot, lineCount) => program._MakerLineOfStrip(slot, lineCount);
// The strip's file from its coverage bytes (stripWidth x stripHeight, row 0 at the top).
export function stripTga(coverage, slot) {
  return withBytes(coverage, (at) => handedBytes(program._MakerStripTga(at, slot)));
}

// Pictures -----------------------------------------------------------------------
export const photoCount = () => program._MakerPhotoCount();
export const photoSize = () => program._MakerPhotoSize();
export const photoResource = (slot) => program._MakerPhotoResource(slot);
// The height the demo shows slot at (its file is photoSize high either way).
export const photoShownHeight = (slot) => program._MakerPhotoShownHeight(slot);
export const photoOfSlot = (slot, count) => program._MakerPhotoOfSlot(slot, count);
export const backgroundWidth = () => program._MakerBackgroundWidth();
export const backgroundHeight = () => program._MakerBackgroundHeight();
export const pictureTooLarge = (width, height) => program._MakerPictureTooLarge(width, height) !== 0;
export const pictureLimit = () => program.UTF8ToString(program._MakerPictureLimit());
// The part {left, top, width, height} of a sourceWidth x sourceHeight picture
// a place of width x shownHeight shows, moved by shift {x, y} (source pixels).
export function crop(sourceWidth, sourceHeight, width, shownHeight, shift) {
  const at = program._malloc(32);
  try {
    program._MakerCrop(sourceWidth, sourceHeight, width, shownHeight, shift.x, shift.y, at);
    const out = program.HEAPF64.subarray(at / 8, at / 8 + 4);
    return { left: out[0], top: out[1], width: out[2], height: out[3] };
  } finally {
    program._free(at);
  }
}
// The shift {x, y} after the photo in slot is dragged by (dragX, dragY)
// pixels of the slot as drawn (photoSize wide).
export function dragPhotoShift(sourceWidth, sourceHeight, slot, dragX, dragY, shift) {
  const at = program._malloc(16);
  try {
    program.HEAPF64.set([shift.x, shift.y], at / 8);
    program._MakerDragPhotoShift(sourceWidth, sourceHeight, slot, dragX, dragY, at);
    return { x: program.HEAPF64[at / 8], y: program.HEAPF64[at / 8 + 1] };
  } finally {
    program._free(at);
  }
}
// A true-colour TGA of RGBA pixels (row 0 at the top).
export function pictureTga(rgba, width, height) {
  return withBytes(rgba, (at) => handedBytes(program._MakerPictureTga(at, width, height)));
}

// Title and tune ----------------------------------------------------------------------
// '' when the title may be the window title, else why not.
export function checkTitle(title) {
  return withString(title, (at) => program.UTF8ToString(program._MakerCheckTitle(at)));
}

// '' when every resource ({id, bytes}) may be part of a greeting, else the
// sentence of the first one refused.
export function checkGreeting(entries) {
  for (const { id, bytes } of entries) {
    const problem = withBytes(bytes, (at) => program.UTF8ToString(program._MakerCheckResource(id, at, bytes.length)));
    if (problem !== '') return problem;
  }
  return '';
}

// What the demo's loader makes of the bytes: {ok, error} or {ok, title,
// warning (where a cut module ends, '' when whole), channels, orders, seconds}.
export function checkTune(bytes) {
  const ok = withBytes(bytes, (at) => program._MakerCheckTune(at, bytes.length)) !== 0;
  if (!ok) return { ok, error: program.UTF8ToString(program._MakerTuneError()) };
  return {
    ok,
    title: program.UTF8ToString(program._MakerTuneTitle()),
    warning: program.UTF8ToString(program._MakerTuneWarning()),
    channels: program._MakerTuneChannels(),
    orders: program._MakerTuneOrders(),
    seconds: program._MakerTuneSeconds(),  // once through; -1 when it does not end
  };
}

// Occasions (greeting/occasions/occasions.h) -------------------------------------------
export const occasionCount = () => program._GreetingOccasionCount();
export const occasionKey = (occasion) => program.UTF8ToString(program._GreetingOccasionKey(occasion));
export const occasionName = (occasion) => program.UTF8ToString(program._GreetingOccasionName(occasion));
// The occasion a word names ("new-year", "New Year"), the language of a code; -1 for none.
export const findOccasion = (word) => withString(word, (at) => program._GreetingFindOccasion(at));
export const findLanguage = (code) => withString(code, (at) => program._GreetingFindLanguage(at));
// '' when the name can be the one a greeting is for, else why not (one sentence).
export function checkOccasionName(name) {
  const size = 512;
  const message = program._malloc(size);
  try {
    const good = withString(name, (at) => program._GreetingCheckOccasionName(at, message, size));
    return good ? '' : program.UTF8ToString(message);
  } finally {
    program._free(message);
  }
}
// The bytes of resource id of the occasion's greeting (the file as
// make-greeting --occasion writes it; for a strip id, the UTF-8 line it
// letters), or null.
export function occasionResource(occasion, language, name, id) {
  const sizeAt = program._malloc(4);
  try {
    return withString(name, (nameAt) => {
      const at = program._GreetingOccasionResource(occasion, language, nameAt, id, sizeAt);
      if (!at) return null;
      const bytes = program.HEAPU8.slice(at, at + program.HEAP32[sizeAt >> 2]);
      program._free(at);
      return bytes;
    });
  } finally {
    program._free(sizeAt);
  }
}

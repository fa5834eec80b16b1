// greeting: what the person has made so far, and the greeting's resources it
// gives. What is given replaces the built-in part; what is not given stays
// built in: photos fill the six slots in order and repeat (two photos:
// 1 2 1 2 1 2), no photos bring the built-in photos back, and the same for
// the background, lines, title and tune. A page opened back (record.js)
// gives its parts as the person's own, its strips as they are when their
// text is not in the page (pageStrips). The base is the built-in greeting,
// or the occasion's (occasion.js) once one is chosen or a name given.
//
//   const greeting = newGreeting(baseEntries);
//   greeting.photos.push(picture); ...; entries(greeting)  // [{id, bytes}]

import * as rules from './rules.js';
import { photoTga, backgroundTga } from './pictures.js';
import { stripFiles } from './lettering.js';

const kTitleResource = 140;
const kTuneResource = 102;
const kBackgroundResource = 107;

export function newGreeting(baseEntries) {
  return {
    base: new Map(baseEntries.map((entry) => [entry.id, entry.bytes])),
    photos: [],        // pictures (pictures.js), in slot order
    background: null,  // a picture, or null: the base background
    lines: [],         // checked lines, or []: the base strips
    title: '',         // '' : the base title
    tune: null,        // a checked tune (tune.js), or null: the base tune
    pageStrips: null,  // the strips of an opened page whose lines are not text, or null
    occasion: 'birthday',  // the occasion whose parts are the base (occasion.js)
    name: '',          // the recipient's name ('' : none given)
    language: 'en',    // the language of the occasion's words
    occasionWords: null,  // the occasion's {title, lines} the base holds, null: the built-in greeting's
    made: new Map(),   // photo files made: key -> bytes, so an unchanged photo is not made again
  };
}

// The base's title as text ('' when it has none).
export function baseTitle(greeting) {
  const bytes = greeting.base.get(kTitleResource);
  return bytes ? new TextDecoder().decode(bytes) : '';
}

const photoKey = (picture, slot) => `${slot} ${picture.shift.x} ${picture.shift.y}`;
const backgroundKey = (picture) => `${picture.shift.x} ${picture.shift.y}`;

// The file the picture gives in slot as it stands now, already made (an
// opened page's own file, so an unchanged photo keeps its bytes).
export function seedPhoto(picture, slot, bytes) {
  if (!picture.made) picture.made = new Map();
  picture.made.set(photoKey(picture, slot), bytes);
}

export function seedBackground(picture, bytes) {
  if (!bytes) return;
  picture.madeKey = backgroundKey(picture);
  picture.madeBytes = bytes;
}

// The strip files of the greeting's lines, already made.
export function seedStrips(greeting, files) {
  greeting.stripFiles = files;
  greeting.linesMadeFor = greeting.lines.join('\n');
}

function photoFile(greeting, picture, slot) {
  const key = photoKey(picture, slot);
  if (!picture.made) picture.made = new Map();
  if (!picture.made.has(key)) picture.made.set(key, photoTga(picture, slot));
  return picture.made.get(key);
}

// Every resource of the greeting as it stands, ascending id.
export function entries(greeting) {
  const files = new Map(greeting.base);
  if (greeting.photos.length > 0) {
    for (let slot = 0; slot < rules.photoCount(); slot++) {
      const picture = greeting.photos[rules.photoOfSlot(slot, greeting.photos.length)];
      files.set(rules.photoResource(slot), photoFile(greeting, picture, slot));
    }
  }
  if (greeting.background) {
    const picture = greeting.background;
    const key = backgroundKey(picture);
    if (picture.madeKey !== key) {
      picture.madeBytes = backgroundTga(picture);
      picture.madeKey = key;
    }
    files.set(kBackgroundResource, picture.madeBytes);
  }
  if (greeting.lines.length > 0) {
    if (greeting.linesMadeFor !== greeting.lines.join('\n')) {
      greeting.stripFiles = stripFiles(greeting.lines);
      greeting.linesMadeFor = greeting.lines.join('\n');
    }
    for (const file of greeting.stripFiles) files.set(file.id, file.bytes);
  } else if (greeting.pageStrips) {
    for (const file of greeting.pageStrips) files.set(file.id, file.bytes);
  }
  if (greeting.title !== '') files.set(kTitleResource, new TextEncoder().encode(greeting.title));
  if (greeting.tune) files.set(kTuneResource, greeting.tune.bytes);
  return [...files.entries()].sort((a, b) => a[0] - b[0]).map(([id, bytes]) => ({ id, bytes }));
}

// tune: a person's own .xm file, checked by the demo's own module loader in
// the page (rules.checkTune); one it refuses gets its sentence, a module cut
// short is taken with a warning (the demo plays it as far as it goes).
//
//   const tune = await readTune(file);  // {name, bytes, title, warning, channels, orders}; throws Error(sentence)

import * as rules from './rules.js';

// The largest tune a greeting takes (greeting_data.h: kTuneMaxBytes).
const kTuneMaxBytes = 16 * 1024 * 1024;

export async function readTune(file) {
  if (file.size > kTuneMaxBytes) {
    throw new Error(`${file.name}: the file is ${file.size} bytes, larger than a tune may be (${kTuneMaxBytes}).`);
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new Error(`${file.name}: the file cannot be read.`);
  }
  const result = rules.checkTune(bytes);
  if (!result.ok) throw new Error(`${file.name}: ${result.error}.`);
  return { name: file.name, bytes, ...result };
}

// What the maker says about a tune: its title and size, and a cut module's warning.
export function describeTune(tune) {
  const title = tune.title.trim() !== '' ? `"${tune.title.trim()}"` : tune.name;
  const length = tune.seconds < 0 ? 'plays on without end'
    : `${Math.floor(tune.seconds / 60)}:${String(Math.floor(tune.seconds % 60)).padStart(2, '0')} long`;
  const text = `${title}: ${length}, ${tune.channels} channels.`;
  return tune.warning ? `${text} It is cut short in ${tune.warning}; it plays as far as it goes.` : text;
}

// The greeting as an MP4 video, made inside the page: pictures and sound from
// our own scene and player (frames.js), encoded and muxed (encoder.js). Not
// recorded in real time: picture n is drawn for its exact scene time, so a
// slow machine makes the same video, only later.
//
// Use: const blob = await makeVideo({entries, seconds, onProgress, signal});
//   entries     the greeting's resources, [{id, bytes}] (the data block's)
//   seconds     the length in whole seconds (1 to kLongestSeconds); 0 or
//               missing: the natural length (video.h's rule, as greeting-video:
//               once through the tune, every photo and every line shown once,
//               at most 3 minutes)
//   onProgress  called with {done, total, secondsLeft} (pictures; null
//               seconds while unknown)
//   signal      an AbortSignal: aborting stops within a picture, and the
//               promise rejects with an Error named 'AbortError'; nothing is kept
// The page stays usable: the work yields to the browser after every picture.
// A problem rejects with an Error whose message is one sentence for a person.
import { openGreetingProgram } from './frames.js';
import { openMp4, videoSupportProblem } from './encoder.js';

export { videoSupportProblem };

// The longest video a page makes, in seconds (ten minutes: about 130 MB).
export const kLongestSeconds = 600;

// What this module says, in one place (the maker's translations take them over).
export const kWords = {
  badLength: (text) => `"${text}" is not a video length: give whole seconds from 1 to ${kLongestSeconds}, or nothing for the natural length.`,
  cancelled: 'The video was cancelled.',
};

// Whether seconds is a length a page makes: 0 (the natural length) or whole seconds up to kLongestSeconds.
export function goodLength(seconds) {
  return Number.isInteger(seconds) && seconds >= 0 && seconds <= kLongestSeconds;
}

// The comment of the video's metadata: the version of the page that made it, "wobix 1.2.0".
function pageVersion() {
  const meta = typeof document !== 'undefined' && document.querySelector('meta[name="generator"]');
  return meta ? meta.content : '';
}
// The sound goes to the encoder this far ahead of the pictures, in pieces
// (in seconds of sound).
const kSoundLeadSeconds = 1;
const kSoundPieceSeconds = 0.5;

function aborted() {
  const error = new Error(kWords.cancelled);
  error.name = 'AbortError';
  return error;
}

// One turn of the browser's event loop, so clicks and typing go on.
function yieldToPage() {
  if (globalThis.scheduler && typeof scheduler.yield === 'function') return scheduler.yield();
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

export async function makeVideo({ entries, seconds = 0, onProgress = null, signal = null } = {}) {
  if (!goodLength(seconds)) throw new Error(kWords.badLength(seconds));
  if (signal && signal.aborted) throw aborted();
  const problem = await videoSupportProblem();
  if (problem) throw new Error(problem);
  const program = await openGreetingProgram(entries, seconds);
  let file = null;
  const stop = () => { if (file) file.cancel(); };
  if (signal) signal.addEventListener('abort', stop);
  try {
    file = await openMp4({ title: program.title, comment: pageVersion() });
    const soundLeadFrames = program.soundRate * kSoundLeadSeconds;
    const soundPieceFrames = program.soundRate * kSoundPieceSeconds;
    const started = performance.now();
    let soundSent = 0;
    program.drawFrame(0);
    for (let n = 0; n < program.frameCount; n++) {
      if (signal && signal.aborted) throw aborted();
      // The encoder takes the canvas as it is when the picture is added; the
      // next picture is drawn while this one is encoded.
      const added = file.addPicture(n, program.readPicture());
      if (n + 1 < program.frameCount) program.drawFrame(n + 1);
      await added;
      const soundWanted = Math.min(program.soundFrames, Math.ceil((n + 1) * program.soundRate / program.fps) + soundLeadFrames);
      while (soundSent < soundWanted) {
        const count = Math.min(soundPieceFrames, soundWanted - soundSent);
        await file.addSound(program.nextSound(count), soundSent);
        soundSent += count;
      }
      if (onProgress) {
        const elapsed = (performance.now() - started) / 1000;
        const done = n + 1;
        onProgress({ done, total: program.frameCount, secondsLeft: elapsed * (program.frameCount - done) / done });
      }
      await yieldToPage();
    }
    if (signal && signal.aborted) throw aborted();
    return await file.finish();
  } catch (error) {
    if (file) await file.cancel().catch(() => {});
    if (signal && signal.aborted) throw aborted();
    throw error;
  } finally {
    if (signal) signal.removeEventListener('abort', stop);
    program.close();
  }
}

// The length a video of the greeting gets for seconds (0: the natural
// length), without making it: {seconds, pictures, title}.
export async function planVideo(entries, seconds = 0) {
  if (!goodLength(seconds)) throw new Error(kWords.badLength(seconds));
  const program = await openGreetingProgram(entries, seconds);
  try {
    return { seconds: program.soundFrames / program.soundRate, pictures: program.frameCount, title: program.title };
  } finally {
    program.close();
  }
}

// The video's file name for a greeting page's name: greeting.html -> greeting.mp4.
export function videoFileName(pageName) {
  const stem = String(pageName || '').replace(/\.html?$/i, '');
  return (stem || 'greeting') + '.mp4';
}

// Hands the finished video to the browser as a download.
export function downloadVideo(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

// A page's "Video length" and "Save video" controls: the length checked, the
// video made (make_video.js) with progress and the time left, Cancel, the
// download, and a problem as one sentence in the page's alert element.
//
// Use: attachVideoControls({ lengthInput, saveButton, cancelButton, progress,
//        status, problem, entries, fileName });
//   entries()   the greeting's resources now, [{id, bytes}] (may be async)
//   fileName()  the video's file name (the saved page's name, but .mp4)
//   onWork(working)  optional: called with true when a video starts and false
//               when it ends (a page may rest its own animation meanwhile: in
//               a browser that draws in software the two share one renderer)
// The elements are the page's own (labelled there); the progress element's
// value goes from 0 to 1, status tells the time left, problem gets the
// sentence (role="alert"). The rest of the page stays usable meanwhile.
import { downloadVideo, goodLength, kWords as kMakeWords, makeVideo } from './make_video.js';

// What the controls say, in one place (the maker's translations take them over).
export const kWords = {
  badLength: kMakeWords.badLength,
  making: 'Making the video\u2026',
  progress: (percent, left) => `${percent} %, ${left} left`,
  saved: (name, megabytes) => `Saved ${name} (${megabytes} MB).`,
  cancelled: 'Cancelled; no video was saved.',
};

function timeText(seconds) {
  const whole = Math.max(0, Math.round(seconds));
  return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
}

// The length the field asks for: 0 (empty: the natural length), whole
// seconds from 1 to 600 written as digits, or null when it is not a length
// ("1e3", "2.5", "0", "601", "abc", "-4").
export function lengthFrom(text) {
  const trimmed = String(text).trim();
  if (trimmed === '') return 0;
  if (!/^[0-9]+$/.test(trimmed)) return null;
  const seconds = Number(trimmed);
  return seconds >= 1 && goodLength(seconds) ? seconds : null;
}

// words: what the controls say (kWords's keys), for a page that speaks
// another language.
export function attachVideoControls({
  lengthInput, saveButton, cancelButton, progress, status, problem, entries, fileName, onWork = null, onVideo = null,
  words = kWords,
}) {
  let controller = null;

  async function save() {
    problem.textContent = '';
    const seconds = lengthFrom(lengthInput.value);
    if (seconds === null) {
      problem.textContent = words.badLength(String(lengthInput.value).trim());
      return;
    }
    controller = new AbortController();
    saveButton.disabled = true;
    cancelButton.hidden = false;
    progress.hidden = false;
    progress.value = 0;
    status.textContent = words.making;
    if (onWork) onWork(true);
    try {
      const blob = await makeVideo({
        entries: await entries(), seconds, signal: controller.signal,
        onProgress({ done, total, secondsLeft }) {
          progress.value = done / total;
          status.textContent = words.progress(Math.floor(done * 100 / total), timeText(secondsLeft));
        },
      });
      const name = fileName();
      downloadVideo(blob, name);
      if (onVideo) onVideo(blob, name);
      status.textContent = words.saved(name, (blob.size / 1e6).toFixed(1));
    } catch (error) {
      if (error.name === 'AbortError') {
        status.textContent = words.cancelled;
      } else {
        problem.textContent = error.message;
        status.textContent = '';
      }
    } finally {
      if (onWork) onWork(false);
      controller = null;
      saveButton.disabled = false;
      cancelButton.hidden = true;
    }
  }

  saveButton.addEventListener('click', save);
  cancelButton.addEventListener('click', () => { if (controller) controller.abort(); });
}

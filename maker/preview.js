// preview: the greeting playing inside the maker, picture and sound. Each
// change starts the carried page's program afresh in the preview frame with
// the new data, past its question (answered "No": no full screen), so what
// plays is what the saved page will play.
//
//   const preview = createPreview(frame);
//   await preview.show(html);   // resolves when the new greeting draws its first frames

const kPollMilliseconds = 20;

export function createPreview(frame) {
  const preview = { frame, generation: 0, shownAt: 0 };

  // Answers the page's question with "No" once it is asked, then waits for
  // the scene's frames; gives up when a newer show replaces this one.
  function answerAndWait(generation, resolve) {
    const poll = () => {
      if (generation !== preview.generation) return resolve(false);
      const view = frame.contentWindow;
      const documentNow = frame.contentDocument;
      if (documentNow && view && view.wobix) {
        const no = [...documentNow.querySelectorAll('#overlay:not([hidden]) #box button')]
          .find((button) => button.textContent === 'No');
        if (no) no.click();
        if (view.wobix.running() && view.wobix.frames() > 0) {
          preview.shownAt = performance.now();
          return resolve(true);
        }
      }
      setTimeout(poll, kPollMilliseconds);
    };
    poll();
  }

  // Stops the greeting (it shares the page's thread with the maker's own
  // work, such as decoding a large photo); the next show starts it again.
  preview.stop = function () {
    preview.generation++;
    frame.srcdoc = '<!doctype html><html style="background:#000"></html>';
  };

  preview.show = function (html) {
    preview.generation++;
    const generation = preview.generation;
    return new Promise((resolve) => {
      frame.addEventListener('load', () => answerAndWait(generation, resolve), { once: true });
      frame.srcdoc = html;
    });
  };
  return preview;
}

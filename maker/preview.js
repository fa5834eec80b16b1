// preview: the greeting playing inside the maker, picture and sound, live.
// The carried greeting page runs once in a sandboxed frame (an opaque
// origin: it cannot reach this page, its photos or its functions), started
// past its question ("No": no full screen). It gets the greeting's resources
// by message (the buffers transferred, as copies: the maker keeps its own),
// and after that only what changed: the running program swaps the new
// pictures, strips or tune in and shows them at once (the photo in its slot,
// the line scrolling in); it never starts over, and the music plays on
// unless the tune changed. Pause and mute are the person's; rest is the
// maker's own (drawing stops while it decodes a large photo or makes a
// video; the music plays on).
//
//   const preview = createPreview(frame, controls);  // controls: {pause, mute, caption}
//   const shown = await preview.show(entries, title, change);  // resolves when that change is on screen
//   preview.rest(true); ... preview.rest(false);
//   preview.sound();    // after the person's first click or key: the sound may start

// The words of the preview's controls, for the maker's translations to take over.
export const kPreviewWords = {
  pause: 'Pause',
  mute: 'Mute',
  pauseLabel: 'Pause the preview',
  muteLabel: 'Mute the preview',
};

function sameBytes(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The entries as a message's resources: copies whose buffers can be transferred.
function outgoing(list) {
  const resources = list.map(({ id, bytes }) => ({ id, bytes: bytes.slice().buffer }));
  return { resources, transfer: resources.map((entry) => entry.bytes) };
}

// A toggle button with its words and aria-pressed.
function toggle(button, words, label, onChange) {
  button.type = 'button';
  button.textContent = words;
  button.setAttribute('aria-label', label);
  button.setAttribute('aria-pressed', 'false');
  button.addEventListener('click', () => {
    const on = button.getAttribute('aria-pressed') !== 'true';
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    onChange(on);
  });
}

export function createPreview(frame, controls = {}) {
  const preview = {
    frame,
    ready: false,     // the frame's page listens
    started: false,   // the greeting was handed over
    sent: new Map(),  // id -> the bytes the preview has
    waiters: [],      // {change, resolve}
    paused: false,
    muted: false,
    resting: false,
    shownChange: -1,
    title: '',
    starts: 0,        // program starts the preview reports (one: it never starts over)
    queued: null,     // a show asked for before the frame listened
    last: null,       // the last greeting handed over: {entries, title, change}
  };

  function post(data, transfer = []) {
    frame.contentWindow.postMessage(data, '*', transfer);  // the frame's origin is opaque
  }

  window.addEventListener('message', (event) => {
    if (event.source !== frame.contentWindow || !event.data || typeof event.data !== 'object') return;
    if (event.data.wobix === 'ready') {
      preview.ready = true;
      // A frame that had its greeting and asks again is a new page (the
      // browser reloaded it): it gets the whole greeting as it last stood.
      if (preview.started && !preview.queued) preview.queued = preview.last;
      preview.started = false;
      preview.sent.clear();
      if (preview.queued) {
        const { entries, title, change } = preview.queued;
        preview.queued = null;
        hand(entries, title, change);
      }
    } else if (event.data.wobix === 'shown') {
      const change = Number(event.data.change);
      preview.shownChange = change;
      preview.starts = Number(event.data.starts) || 0;
      if (typeof event.data.title === 'string') preview.title = event.data.title;
      if (controls.caption) controls.caption.textContent = preview.title;
      const due = preview.waiters.filter((waiter) => waiter.change <= change);
      preview.waiters = preview.waiters.filter((waiter) => waiter.change > change);
      for (const waiter of due) waiter.resolve(waiter.change === change);
    }
  });

  // Hands the greeting over: all of it the first time, then what changed.
  function hand(entries, title, change) {
    preview.last = { entries, title, change };
    if (!preview.started) {
      preview.started = true;
      for (const { id, bytes } of entries) preview.sent.set(id, bytes);
      const { resources, transfer } = outgoing(entries);
      post({ type: 'start', resources, change, muted: preview.muted, paused: preview.paused,
             resting: preview.resting }, transfer);
      return;
    }
    const changed = entries.filter(({ id, bytes }) => !sameBytes(preview.sent.get(id), bytes));
    for (const { id, bytes } of changed) preview.sent.set(id, bytes);
    const { resources, transfer } = outgoing(changed);
    post({ type: 'change', resources, title, change }, transfer);
  }

  // Shows the greeting as it stands; resolves true once this change is on
  // screen, false when a newer change came first.
  preview.show = function (entries, title, change) {
    const shown = new Promise((resolve) => preview.waiters.push({ change, resolve }));
    if (preview.ready) hand(entries, title, change);
    else preview.queued = { entries, title, change };
    return shown;
  };

  preview.rest = function (on) {
    preview.resting = on;
    if (preview.ready) post({ type: 'rest', on });
  };

  preview.sound = function () {
    if (preview.ready) post({ type: 'sound' });
  };

  if (controls.pause) {
    toggle(controls.pause, kPreviewWords.pause, kPreviewWords.pauseLabel, (on) => {
      preview.paused = on;
      if (preview.ready) post({ type: 'pause', on });
    });
  }
  if (controls.mute) {
    toggle(controls.mute, kPreviewWords.mute, kPreviewWords.muteLabel, (on) => {
      preview.muted = on;
      if (preview.ready) post({ type: 'mute', on });
    });
  }

  // The carried page, once (the frame is sandboxed and named wobix-preview
  // in maker.html): it asks for its greeting when it is ready.
  frame.srcdoc = window.wobixGreetingPage;
  return preview;
}

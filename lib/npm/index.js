// wobix-player: wobix's XM module player (the C library libwobix, compiled
// to WebAssembly, which is inside this package) as an ES module for browsers
// and Node.js 18 or later. Nothing is fetched and nothing is put on
// globalThis.
//
//   import { openModule } from 'wobix-player';
//   const player = await openModule(bytes, { rate: 48000 });  // throws Error(sentence)
//   const frames = new Int16Array(2 * 4096);                   // interleaved stereo
//   const written = player.renderS16(frames);                  // < 4096 only at the song's end
//   const node = await player.play(audioContext);              // browsers: an AudioWorkletNode
//   node.connect(audioContext.destination);
//   player.close();
//
// The 16-bit frames are exactly those of `wobix-xm render --rate RATE`, in
// whatever sizes they are asked for. Each player is independent; all share
// one WebAssembly instance, made by the first openModule. A player is used
// from the thread (window or worker) that opened it.

import createWobixWasm from './wobix_wasm.js';

// Frames rendered per call into the WebAssembly memory (and per block handed
// to the audio worklet).
const kChunkFrames = 4096;
// Blocks the worklet holds ahead of what it plays: about 0.34 s at 48000 Hz.
const kQueuedChunks = 4;
const kErrorBytes = 512;
const kProcessorName = 'wobix-player';

let wasmLoading = null;

// The one WebAssembly instance, made on first use.
function wasm() {
  if (!wasmLoading) wasmLoading = createWobixWasm();
  return wasmLoading;
}

// The bytes of an ArrayBuffer, a typed array or a DataView, as a Uint8Array.
function bytesOf(data) {
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError('openModule takes the module file as an ArrayBuffer or a typed array.');
}

// The audio worklet's code, run in the AudioWorkletGlobalScope (it is
// stringified, so it may use nothing from this module): it plays the blocks
// of interleaved float frames the player posts, in order, and says when it
// has taken one (so that the player renders the next) and when the song's
// last block has played.
function feedProcessorCode() {
  class WobixPlayerProcessor extends AudioWorkletProcessor {
    constructor() {
      super();
      this.blocks = [];
      this.offset = 0;
      this.generation = 0;
      this.ending = false;
      this.told = false;
      this.stopped = false;
      this.port.onmessage = (event) => {
        const message = event.data;
        if (message.flush !== undefined) {
          this.blocks = [];
          this.offset = 0;
          this.generation = message.flush;
          this.ending = false;
          this.told = false;
        }
        if (message.frames) this.blocks.push(message.frames);
        if (message.end) this.ending = true;
        if (message.stop) this.stopped = true;
      };
    }

    process(inputs, outputs) {
      if (this.stopped) return false;
      const [left, right] = outputs[0];
      let at = 0;
      while (at < left.length && this.blocks.length > 0) {
        const block = this.blocks[0];
        const count = Math.min(left.length - at, block.length / 2 - this.offset);
        for (let i = 0; i < count; i++) {
          left[at + i] = block[2 * (this.offset + i)];
          right[at + i] = block[2 * (this.offset + i) + 1];
        }
        at += count;
        this.offset += count;
        if (2 * this.offset >= block.length) {
          this.blocks.shift();
          this.offset = 0;
          this.port.postMessage({ taken: this.generation });
        }
      }
      left.fill(0, at);
      right.fill(0, at);
      if (this.ending && this.blocks.length === 0 && !this.told) {
        this.told = true;
        this.port.postMessage({ ended: this.generation });
      }
      return true;
    }
  }
  registerProcessor('wobix-player', WobixPlayerProcessor);
}

const workletLoads = new WeakMap();

// Registers the worklet's processor with this context once, from a Blob URL
// (no request leaves the page).
function loadWorklet(context) {
  let loading = workletLoads.get(context);
  if (!loading) {
    const source = `(${feedProcessorCode.toString()})();\n`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    loading = context.audioWorklet.addModule(url).finally(() => URL.revokeObjectURL(url));
    workletLoads.set(context, loading);
  }
  return loading;
}

// One player: one wobix_player of the shared instance.
class Player {
  #m;
  #handle;
  #rate;
  #scratch = 0;
  #scratchBytes = 0;
  #mute = 0;
  #gain = 0;
  #stereo = 100;
  #repeat = 0;
  #node = null;
  #started = false;
  #generation = 0;
  #queued = 0;
  #ended = false;

  constructor(m, handle, rate) {
    this.#m = m;
    this.#handle = handle;
    this.#rate = rate;
    // Called (no arguments) when play()'s node has played the song's end.
    this.onended = null;
  }

  #live() {
    if (!this.#handle) throw new Error('the player is closed.');
    return this.#handle;
  }

  // A block of the instance's memory of at least `bytes`, kept for later calls.
  #scratchOf(bytes) {
    if (bytes > this.#scratchBytes) {
      if (this.#scratch) this.#m._free(this.#scratch);
      this.#scratch = this.#m._malloc(bytes);
      this.#scratchBytes = this.#scratch ? bytes : 0;
      if (!this.#scratch) throw new Error('out of memory.');
    }
    return this.#scratch;
  }

  // Fills `frames` (interleaved stereo: frames.length / 2 frames) through one
  // of the C renderers; returns the frames written.
  #render(frames, kind) {
    const handle = this.#live();
    const wanted = Math.floor(frames.length / 2);
    const s16 = kind === 's16';
    const bytesPerFrame = s16 ? 4 : 8;
    const scratch = this.#scratchOf(Math.min(wanted, kChunkFrames) * bytesPerFrame);
    let done = 0;
    while (done < wanted) {
      const count = Math.min(wanted - done, kChunkFrames);
      const got = s16 ? this.#m._wobix_render_s16(handle, scratch, count)
        : this.#m._wobix_render_f32(handle, scratch, count);
      // The memory may have grown during the call: take the views afresh.
      const heap = s16 ? this.#m.HEAP16 : this.#m.HEAPF32;
      const first = scratch / (s16 ? 2 : 4);
      frames.set(heap.subarray(first, first + 2 * got), 2 * done);
      done += got;
      if (got < count) break;
    }
    return done;
  }

  // The next frames of 16-bit sound into an Int16Array (interleaved stereo);
  // returns how many were written: fewer than asked only at the song's end.
  renderS16(frames) {
    if (!(frames instanceof Int16Array)) throw new TypeError('renderS16 takes an Int16Array of interleaved stereo frames.');
    return this.#render(frames, 's16');
  }

  // The same sound as floats (-1 to 1) into a Float32Array.
  renderF32(frames) {
    if (!(frames instanceof Float32Array)) throw new TypeError('renderF32 takes a Float32Array of interleaved stereo frames.');
    return this.#render(frames, 'f32');
  }

  // Frames a second, as opened.
  get rate() { return this.#rate; }
  // The song's length in seconds to its natural end (with the repeats asked for).
  get duration() { return this.#m._wobix_duration(this.#live()); }
  // Seconds of sound rendered so far.
  get position() { return this.#m._wobix_position(this.#live()); }
  // The order position and the row being played (from 0).
  get order() { return this.#m._wobix_order(this.#live()); }
  get row() { return this.#m._wobix_row(this.#live()); }
  // The module's title as the file has it.
  get title() { return this.#m.UTF8ToString(this.#m._wobix_title(this.#live())); }
  // Where the module was found cut short ("pattern 5", ...); '' when whole.
  get warning() { return this.#m.UTF8ToString(this.#m._wobix_warning(this.#live())); }
  // The module's channel count.
  get channels() { return this.#m._wobix_channels(this.#live()); }

  // Channels silenced: bit i is channel i + 1 (its effects run on).
  get mute() { return this.#mute; }
  set mute(mask) {
    const handle = this.#live();
    this.#mute = mask >>> 0;
    this.#m._wobix_set_mute(handle, this.#mute);
  }

  // Gain in decibels on the mix before it becomes 16 bits (0: as mixed).
  get gain() { return this.#gain; }
  set gain(decibels) {
    const handle = this.#live();
    if (!Number.isFinite(decibels)) throw new RangeError('gain takes decibels as a finite number.');
    this.#gain = decibels;
    this.#m._wobix_set_gain(handle, decibels);
  }

  // Stereo width in per cent: 0 mono, 100 as mixed, 200 wider.
  get stereo() { return this.#stereo; }
  set stereo(percent) {
    const handle = this.#live();
    if (!Number.isFinite(percent)) throw new RangeError('stereo takes a width in per cent as a finite number.');
    this.#stereo = percent;
    this.#m._wobix_set_stereo(handle, percent);
  }

  // How many more times the song plays on through its natural end.
  get repeat() { return this.#repeat; }
  set repeat(times) {
    const handle = this.#live();
    if (!Number.isInteger(times) || this.#m._wobix_set_repeat(handle, times) !== 0) {
      throw new RangeError(`repeat takes a whole number of times from 0; ${times} is not one.`);
    }
    this.#repeat = times;
  }

  // Moves to `seconds` from the song's start: what follows is what
  // `wobix-xm render --seek SECONDS` gives (at or past the end: the end).
  // A playing node continues from there.
  seek(seconds) {
    const handle = this.#live();
    if (!Number.isFinite(seconds) || this.#m._wobix_seek(handle, seconds) !== 0) {
      throw new RangeError(`cannot seek to ${seconds} seconds: a time of 0 seconds or more is needed.`);
    }
    if (this.#node && this.#started) this.#restartFeed();
  }

  // Plays the module in a browser through an AudioWorklet from where the
  // player is: resolves to the AudioWorkletNode (stereo out) to connect;
  // the sound starts when it is first connected. The context must run at
  // the player's rate. The player renders a third of a second ahead of
  // what is heard, so a seek is heard that much later (mute, gain and
  // stereo later still: the C player mixes up to a second ahead). A second
  // play() stops the first node.
  async play(context) {
    this.#live();
    if (!context || !context.audioWorklet) throw new TypeError('play takes an AudioContext (with audioWorklet).');
    if (context.sampleRate !== this.#rate) {
      throw new Error(`the audio context runs at ${context.sampleRate} Hz and the player at ${this.#rate} Hz: open the module with { rate: context.sampleRate }.`);
    }
    await loadWorklet(context);
    this.#live();
    this.stop();
    const node = new AudioWorkletNode(context, kProcessorName, { numberOfInputs: 0, outputChannelCount: [2] });
    node.port.onmessage = (event) => this.#heard(node, event.data);
    // The sound starts when the node is first connected: a node that is not
    // connected yet may already be run, and would play the start to no one.
    const connect = node.connect;
    node.connect = (...targets) => {
      const result = connect.apply(node, targets);
      if (this.#node === node && !this.#started) {
        this.#started = true;
        this.#restartFeed();
      }
      return result;
    };
    this.#node = node;
    this.#started = false;
    return node;
  }

  // Stops play()'s node: it outputs nothing more.
  stop() {
    if (!this.#node) return;
    this.#node.port.postMessage({ stop: true });
    this.#node.port.onmessage = null;
    this.#node = null;
  }

  // Empties the worklet's queue and fills it again from the player.
  #restartFeed() {
    this.#generation++;
    this.#queued = 0;
    this.#ended = false;
    this.#node.port.postMessage({ flush: this.#generation });
    this.#feed();
  }

  // Renders and posts blocks until the worklet holds kQueuedChunks.
  #feed() {
    while (this.#node && !this.#ended && this.#queued < kQueuedChunks) {
      const frames = new Float32Array(2 * kChunkFrames);
      const got = this.#render(frames, 'f32');
      this.#ended = got < kChunkFrames;
      const block = got < kChunkFrames ? frames.slice(0, 2 * got) : frames;
      this.#node.port.postMessage({ frames: block, end: this.#ended }, [block.buffer]);
      this.#queued++;
    }
  }

  #heard(node, message) {
    if (node !== this.#node || !this.#handle) return;
    if (message.taken === this.#generation) {
      this.#queued--;
      this.#feed();
    } else if (message.ended === this.#generation && typeof this.onended === 'function') {
      this.onended();
    }
  }

  // Frees the player; any later use throws. Closing twice is harmless.
  close() {
    if (!this.#handle) return;
    this.stop();
    this.#m._wobix_close(this.#handle);
    if (this.#scratch) this.#m._free(this.#scratch);
    this.#handle = 0;
    this.#scratch = 0;
    this.#scratchBytes = 0;
  }
}

// Opens a module (the bytes of an .xm file) for rendering at options.rate
// frames a second (default 44100). Rejects with an Error whose message is
// the library's sentence ("not an XM module", ...).
export async function openModule(data, options = {}) {
  const bytes = bytesOf(data);
  const rate = options.rate === undefined ? 44100 : options.rate;
  if (!Number.isInteger(rate)) throw new TypeError(`the rate must be a whole number of frames a second, not ${rate}.`);
  const m = await wasm();
  const memory = m._malloc(Math.max(bytes.length, 1));
  const error = m._malloc(kErrorBytes);
  if (!memory || !error) {
    m._free(memory);
    m._free(error);
    throw new Error('out of memory.');
  }
  m.HEAPU8.set(bytes, memory);
  m.HEAPU8[error] = 0;
  const handle = m._wobix_open(memory, bytes.length, rate, error, kErrorBytes);
  const sentence = m.UTF8ToString(error);
  m._free(memory);
  m._free(error);
  if (!handle) throw new Error(sentence || 'the module cannot be opened.');
  return new Player(m, handle, rate);
}

// The library's version (the file VERSION of the wobix source it was built from).
export async function version() {
  const m = await wasm();
  return m.UTF8ToString(m._wobix_version());
}

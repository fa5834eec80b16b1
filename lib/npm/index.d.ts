// wobix-player: wobix's XM module player as WebAssembly, for browsers and Node.js 18+.

export interface OpenOptions {
  /** Frames a second of the sound rendered (default 44100). */
  rate?: number;
}

export interface Player {
  /**
   * The next frames of 16-bit sound, interleaved stereo (frames.length / 2
   * frames); returns how many were written, fewer than asked only at the
   * song's end. Exactly the frames of `wobix-xm render --rate RATE`.
   */
  renderS16(frames: Int16Array): number;
  /** The same sound as floats from -1 to 1. */
  renderF32(frames: Float32Array): number;
  /** Frames a second, as opened. */
  readonly rate: number;
  /** The song's length in seconds to its natural end (with the repeats asked for). */
  readonly duration: number;
  /** Seconds of sound rendered so far. */
  readonly position: number;
  /** The order position being played, from 0. */
  readonly order: number;
  /** The row being played, from 0. */
  readonly row: number;
  /** The module's title. */
  readonly title: string;
  /** Where the module was found cut short ("pattern 5", ...); '' when it is whole. */
  readonly warning: string;
  /** The module's channel count. */
  readonly channels: number;
  /** Channels silenced: bit i is channel i + 1 (their effects run on). */
  mute: number;
  /** Gain in decibels on the mix (0: as mixed). */
  gain: number;
  /** Stereo width in per cent: 0 mono, 100 as mixed, 200 wider. */
  stereo: number;
  /** How many more times the song plays on through its natural end (0 and up). */
  repeat: number;
  /**
   * Moves to this many seconds from the song's start: what follows is what
   * `wobix-xm render --seek SECONDS` gives (at or past the end: the end).
   * Throws RangeError for a negative or non-finite time.
   */
  seek(seconds: number): void;
  /**
   * Browsers: plays from where the player is through an AudioWorklet and
   * resolves to the node to connect; the sound starts when it is first
   * connected. The context must run at the player's rate. A second play()
   * stops the first node.
   */
  play(context: BaseAudioContext): Promise<AudioWorkletNode>;
  /** Stops play()'s node. */
  stop(): void;
  /** Called when play()'s node has played the song's end. */
  onended: (() => void) | null;
  /** Frees the player; any later use throws. */
  close(): void;
}

/**
 * Opens a module from the bytes of its .xm file. Rejects with an Error whose
 * message is the library's sentence ("not an XM module", ...).
 */
export function openModule(data: ArrayBuffer | ArrayBufferView, options?: OpenOptions): Promise<Player>;

/** The library's version. */
export function version(): Promise<string>;

// The MP4 file: H.264 (Main, or Constrained Baseline where Main is missing)
// 800 x 600 at 30 pictures a second and AAC-LC 48 kHz stereo, the index
// (moov) before the data, muxed by mediabunny from the browser's WebCodecs.
// Where the browser has no AAC encoder (desktop Linux Chromium and Firefox),
// mediabunny's AAC encoder extension (FFmpeg's, in WebAssembly) takes its
// place, so the file is always H.264 + AAC, which every messenger plays.
//
// Use: const missing = await videoSupportProblem(); (null when fine)
//      const file = await openMp4(canvas); then file.addPicture(n),
//      file.addSound(floats, firstFrame) as the pictures and sound are made,
//      and await file.finish() (a Blob) or await file.cancel().
import {
  AudioSample, AudioSampleSource, BufferTarget, CanvasSource, Mp4OutputFormat, Output,
  canEncodeAudio, canEncodeVideo,
} from 'mediabunny';
import { registerAacEncoder } from '@mediabunny/aac-encoder';
import { kSoundRate, kVideoFps, kVideoHeight, kVideoWidth } from './frames.js';

// A minute at most 16 MB (the largest one messenger sends inline): the
// pictures' bitrate leaves room for the sound and the file's index.
export const kPictureBitrate = 1_600_000;
export const kSoundBitrate = 160_000;
// H.264 Main at level 4.0, else Constrained Baseline at level 3.1: older
// phones refuse High with B-frames, these two every phone plays.
const kPictureCodecs = ['avc1.4d0028', 'avc1.42e01f'];
const kKeyFrameSeconds = 2;

let aacRegistered = false;

async function pictureCodec() {
  for (const fullCodecString of kPictureCodecs) {
    const fits = await canEncodeVideo('avc', {
      width: kVideoWidth, height: kVideoHeight, bitrate: kPictureBitrate, fullCodecString,
    });
    if (fits) return fullCodecString;
  }
  return null;
}

async function ensureAac() {
  const options = { numberOfChannels: 2, sampleRate: kSoundRate, bitrate: kSoundBitrate };
  if (await canEncodeAudio('aac', options)) return true;
  if (!aacRegistered) {
    registerAacEncoder();
    aacRegistered = true;
  }
  return canEncodeAudio('aac', options);
}

// One sentence naming what this browser lacks for a video, or null.
export async function videoSupportProblem() {
  if (typeof VideoEncoder === 'undefined' || typeof VideoFrame === 'undefined') {
    return window.isSecureContext === false
      ? 'This browser makes videos only on a page opened from disk or over https (no WebCodecs VideoEncoder here).'
      : 'This browser cannot make videos: it has no WebCodecs VideoEncoder (Chrome, Edge, Safari 17 and Firefox 130 have one).';
  }
  if (typeof WebAssembly === 'undefined') return 'This browser cannot make videos: it has no WebAssembly.';
  if (!(await pictureCodec())) return 'This browser cannot make videos: its VideoEncoder has no H.264 (Main or Baseline) at 800 x 600.';
  if (!(await ensureAac())) return 'This browser cannot make videos: it has no AAC sound encoder, not even the built-in one.';
  return null;
}

// An MP4 in memory fed with the canvas's pictures and the sound.
export async function openMp4(canvas) {
  const fullCodecString = await pictureCodec();
  if (!fullCodecString || !(await ensureAac())) throw new Error(await videoSupportProblem());
  const target = new BufferTarget();
  const output = new Output({ format: new Mp4OutputFormat({ fastStart: 'in-memory' }), target });
  const pictures = new CanvasSource(canvas, {
    codec: 'avc', fullCodecString, bitrate: kPictureBitrate, keyFrameInterval: kKeyFrameSeconds,
    latencyMode: 'quality',
  });
  const sound = new AudioSampleSource({ codec: 'aac', bitrate: kSoundBitrate });
  output.addVideoTrack(pictures, { frameRate: kVideoFps });
  output.addAudioTrack(sound);
  await output.start();
  return {
    codec: fullCodecString,
    // The canvas as picture n, at n / 30 s for 1 / 30 s.
    addPicture(n) {
      return pictures.add(n / kVideoFps, 1 / kVideoFps);
    },
    // Interleaved stereo floats starting at sound frame firstFrame.
    async addSound(floats, firstFrame) {
      const sample = new AudioSample({
        data: floats, format: 'f32', numberOfChannels: 2, sampleRate: kSoundRate, timestamp: firstFrame / kSoundRate,
      });
      try {
        await sound.add(sample);
      } finally {
        sample.close();
      }
    },
    async finish() {
      await output.finalize();
      return new Blob([target.buffer], { type: 'video/mp4' });
    },
    async cancel() {
      if (output.state !== 'canceled' && output.state !== 'finalized') await output.cancel();
    },
  };
}

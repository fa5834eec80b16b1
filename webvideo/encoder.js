// The MP4 file: H.264 (Main, or Constrained Baseline where Main is missing)
// 800 x 600 at 30 pictures a second and AAC-LC 48 kHz stereo, the index
// (moov) before the data, muxed by mediabunny from the browser's WebCodecs.
// Where the browser has no AAC encoder (desktop Linux Chromium and Firefox),
// mediabunny's AAC encoder extension (FFmpeg's, in WebAssembly) takes its
// place, so the file is always H.264 + AAC, which every messenger plays.
//
// The pictures go to the encoder as YUV 4:2:0 in TV range (16 to 235) with
// the BT.601 matrix, converted here and marked so (fullRange false), as the
// native greeting-video's ffmpeg makes them: a file that players show with
// the colours it was made with (ffprobe: yuv420p, color_range tv), not the
// full-range form a canvas capture gives. The greeting's title goes into the
// file's metadata with "wobix VERSION" as its comment, as in the native video.
//
// Use: const missing = await videoSupportProblem(); (null when fine)
//      const file = await openMp4({title, comment}); then
//      file.addPicture(n, rgbaBottomUp), file.addSound(floats, firstFrame) as
//      the pictures and sound are made, and await file.finish() (a Blob) or
//      await file.cancel().
import {
  AudioSample, AudioSampleSource, BufferTarget, Mp4OutputFormat, Output, VideoSample, VideoSampleSource,
  canEncodeAudio, canEncodeVideo,
} from 'mediabunny';
import { registerAacEncoder } from '@mediabunny/aac-encoder';
import { videoNumbers } from './frames.js';

// A minute at most 16 MB (the largest one messenger sends inline): the
// pictures' bitrate leaves room for the sound and the file's index.
export const kPictureBitrate = 1_600_000;
export const kSoundBitrate = 160_000;
// H.264 Main at level 4.0, else Constrained Baseline at level 3.1: older
// phones refuse High with B-frames, these two every phone plays.
const kPictureCodecs = ['avc1.4d0028', 'avc1.42e01f'];
const kKeyFrameSeconds = 2;

// The pictures' colours: BT.601 (SMPTE 170M) in TV range, as ffmpeg's
// rgb24 -> yuv420p conversion of the native video.
const kColorSpace = { matrix: 'smpte170m', fullRange: false };

let aacRegistered = false;

// RGBA rows bottom first (width x height, both even) as I420 rows top first:
// Y in 16..235, U and V in 16..240 from each 2 x 2 block's mean colour
// (BT.601 integer coefficients, rounded).
export function rgbaToI420(rgba, width, height, out = new Uint8Array(width * height * 3 / 2)) {
  const chromaWidth = width / 2;
  const uAt = width * height, vAt = uAt + chromaWidth * (height / 2);
  for (let y = 0; y < height; y += 2) {
    const top = (height - 1 - y) * width * 4, below = top - width * 4;  // the picture's rows y and y + 1
    for (let x = 0; x < width; x += 2) {
      let r = 0, g = 0, b = 0;
      for (const [row, at] of [[y, top], [y + 1, below]]) {
        for (let k = 0; k < 2; k++) {
          const i = at + (x + k) * 4;
          const R = rgba[i], G = rgba[i + 1], B = rgba[i + 2];
          out[row * width + x + k] = ((66 * R + 129 * G + 25 * B + 128) >> 8) + 16;
          r += R; g += G; b += B;
        }
      }
      const c = (y / 2) * chromaWidth + x / 2;
      out[uAt + c] = ((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128;
      out[vAt + c] = ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128;
    }
  }
  return out;
}

async function pictureCodec() {
  const { width, height } = await videoNumbers();
  for (const fullCodecString of kPictureCodecs) {
    const fits = await canEncodeVideo('avc', {
      width, height, bitrate: kPictureBitrate, fullCodecString,
    });
    if (fits) return fullCodecString;
  }
  return null;
}

async function ensureAac() {
  const { soundRate } = await videoNumbers();
  const options = { numberOfChannels: 2, sampleRate: soundRate, bitrate: kSoundBitrate };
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
  if (!(await pictureCodec())) {
    const { width, height } = await videoNumbers();
    return `This browser cannot make videos: its VideoEncoder has no H.264 (Main or Baseline) at ${width} x ${height}.`;
  }
  if (!(await ensureAac())) return 'This browser cannot make videos: it has no AAC sound encoder, not even the built-in one.';
  return null;
}

// An MP4 in memory fed with the pictures and the sound; title and comment
// go into its metadata.
export async function openMp4({ title = '', comment = '' } = {}) {
  const fullCodecString = await pictureCodec();
  if (!fullCodecString || !(await ensureAac())) throw new Error(await videoSupportProblem());
  const { width, height, fps, soundRate } = await videoNumbers();
  const target = new BufferTarget();
  const output = new Output({ format: new Mp4OutputFormat({ fastStart: 'in-memory' }), target });
  const pictures = new VideoSampleSource({
    codec: 'avc', fullCodecString, bitrate: kPictureBitrate, keyFrameInterval: kKeyFrameSeconds,
    latencyMode: 'quality',
  });
  const sound = new AudioSampleSource({ codec: 'aac', bitrate: kSoundBitrate });
  output.addVideoTrack(pictures, { frameRate: fps });
  output.addAudioTrack(sound);
  output.setMetadataTags({ title, comment, creationTime: null });
  await output.start();
  let yuv = null;  // the picture being encoded; the encoder has copied it when add resolves
  return {
    codec: fullCodecString,
    // Picture n (RGBA rows bottom first), at n / 30 s for 1 / 30 s.
    async addPicture(n, rgba) {
      yuv = rgbaToI420(rgba, width, height, yuv || undefined);
      const sample = new VideoSample(yuv, {
        format: 'I420', codedWidth: width, codedHeight: height, timestamp: n / fps,
        duration: 1 / fps, colorSpace: kColorSpace,
      });
      try {
        await pictures.add(sample);
      } finally {
        sample.close();
      }
    },
    // Interleaved stereo floats starting at sound frame firstFrame.
    async addSound(floats, firstFrame) {
      const sample = new AudioSample({
        data: floats, format: 'f32', numberOfChannels: 2, sampleRate: soundRate, timestamp: firstFrame / soundRate,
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

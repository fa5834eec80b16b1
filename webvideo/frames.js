// The greeting's pictures and sound, made by our own scene and player
// compiled to WebAssembly (web_video.cpp): picture n at n x 1000 / 30 ms on
// the scene's clocks, drawn into a canvas of its own; the tune at 48000 Hz as
// `wobix-xm render --rate 48000` makes it; the last two seconds faded.
//
// Use: const program = await openGreetingProgram(entries, seconds);
//      program.width, .height, .fps, .soundRate (the video's numbers, from
//      the program), program.drawFrame(n) (n from 0 in order), program.nextSound(count),
//      program.close(). A failure throws an Error whose message is one
//      sentence for the person making the video.

// The program's factory (createWebVideo of web_video.cpp's build), handed
// over by the bundle's entry the build writes (webvideo/CMakeLists.txt).
let createWebVideo = null;
export function useWebVideoProgram(factory) {
  createWebVideo = factory;
}

// The video's numbers as the program defines them (web_video.h):
// {width, height, fps, soundRate}, the picture in pixels, pictures per
// second, sound frames per second.
function programNumbers(module) {
  return {
    width: module._WebVideoWidth(),
    height: module._WebVideoHeight(),
    fps: module._WebVideoFps(),
    soundRate: module._WebVideoSoundRate(),
  };
}

// The video's numbers before any program is open (the encoder's checks):
// read once from a program of their own.
let numbers = null;
export async function videoNumbers() {
  if (!numbers) numbers = programNumbers(await createWebVideo({}));
  return numbers;
}

// entries: [{id, bytes: Uint8Array}] (the greeting's resources); seconds: the
// length, or 0 for the tune once through (at least one 33-second photo cycle).
export async function openGreetingProgram(entries, seconds) {
  const canvas = document.createElement('canvas');
  const module = await createWebVideo({ videoCanvas: canvas });
  const { width, height, fps, soundRate } = programNumbers(module);
  numbers = numbers || { width, height, fps, soundRate };
  canvas.width = width;
  canvas.height = height;
  const failure = () => new Error(module.UTF8ToString(module._WebVideoFailure()));
  for (const entry of entries) {
    const target = module._WebVideoResourceBuffer(entry.id, entry.bytes.length);
    if (!target) throw new Error('There is not enough memory for the greeting\u2019s pictures.');
    module.HEAPU8.set(entry.bytes, target);
  }
  if (!module._WebVideoPrepare()) throw failure();
  const soundFrames = module._WebVideoPlan(seconds);
  if (!soundFrames) throw failure();
  const frameCount = module._WebVideoFrameCount();
  const gl = canvas.getContext('webgl');  // the program's own context
  const rgba = new Uint8Array(width * height * 4);
  return {
    canvas,
    width,
    height,
    fps,
    soundRate,
    soundFrames,
    frameCount,
    title: module.UTF8ToString(module._WebVideoTitle()),
    noEndFound: module._WebVideoNoEndFound() !== 0,
    drawFrame(n) {
      module._WebVideoDrawFrame(n);
    },
    // The picture drawn last as RGBA rows, the bottom row first (WebGL's
    // order); the array is reused by the next call.
    readPicture() {
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      return rgba;
    },
    // The next count frames of sound as interleaved stereo floats (a copy).
    nextSound(count) {
      const pointer = module._WebVideoNextSound(count);
      if (!pointer) throw new Error('The sound ran past the video\u2019s end.');
      return module.HEAPF32.slice(pointer / 4, pointer / 4 + count * 2);
    },
    // Lets go of the WebGL context at once (a page may hold only a few).
    close() {
      const gl = canvas.getContext('webgl');
      const lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    },
  };
}

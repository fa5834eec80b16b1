// The web video's one script for a page (bundled with mediabunny and the
// WebAssembly into a classic script that sets window.WobixVideo).
export { downloadVideo, kLongestSeconds, makeVideo, planVideo, videoFileName, videoSupportProblem } from './make_video.js';
export { attachVideoControls, lengthFrom } from './video_controls.js';
// The greeting's one data-block codec, for a page that carries its own greeting.
export { decodeDataBlock } from '../greeting/data_block.js';

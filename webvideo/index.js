// The web video's one script for a page (bundled with mediabunny and the
// WebAssembly into a classic script that sets window.WobixVideo).
export { downloadVideo, kLongestSeconds, makeVideo, videoFileName, videoSupportProblem } from './make_video.js';
export { attachVideoControls, lengthFrom } from './video_controls.js';
export { readDataBlock } from './data_block_entries.js';

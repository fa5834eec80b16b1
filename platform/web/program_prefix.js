// The start of every page program (cmake/web.cmake, wobix_web_program: emcc
// --pre-js, inside the program's factory). The program's WebAssembly is inside
// it as a data: address, and the pages allow no connection at all (their
// Content-Security-Policy has no connect-src), so the program reads it
// directly rather than first trying a fetch the policy refuses.
var fetch = undefined;

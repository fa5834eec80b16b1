// An offscreen Mesa (OSMesa) GL context for tests that draw or make
// textures: no display, the colour buffer in memory. Include it in one .cpp
// per test program (it defines the leak suppressions for Mesa).
#pragma once

#include <GL/osmesa.h>

#include <cstdint>

// Mesa and LLVM keep their own allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOSMesa\nleak:libLLVM\nleak:libgallium\nleak:libglapi\nleak:libGLU\n";
}

// Makes a width x height RGBA context current on this thread, once for the
// program, drawing into pixels (width x height x 4 bytes). False when Mesa
// cannot make one.
inline bool MakeOffscreenContext(uint8_t* pixels, int width, int height) {
    static OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 32, 0, 0, nullptr);
    static bool current = context && OSMesaMakeCurrent(context, pixels, GL_UNSIGNED_BYTE, width, height);
    return current;
}

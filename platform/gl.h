// The OpenGL 1.1 and GLU declarations, with whatever system header they need
// first on this platform. Code that draws includes this, never GL/gl.h itself.
#pragma once

#if defined(__EMSCRIPTEN__)
#include "platform/web/gl11.h"  // the browser: the GL 1.1 subset on WebGL
#else
#if defined(_WIN32)
#include <windows.h>  // GL/gl.h needs WINGDIAPI and APIENTRY
#endif
#include <GL/gl.h>
#include <GL/glu.h>
#endif

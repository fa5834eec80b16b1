// platform loader: shared libraries opened when they are first needed, for
// programs that should start without them (the player tool reaches SDL's
// audio and the FLAC/OGG encoder this way, so render and info load neither).
// Call LoadLibraryFunctions with the library's file name and the names of the
// few functions used; keep the pointers it fills in for the whole run (the
// library is never closed). Any thread, but not two at once.
// Not done here: versions or fallbacks; a library missing or lacking one of
// the functions is simply not there. Linux only (Windows builds have neither
// library).
#pragma once

#include <cstdint>

typedef void (*LibraryFunction)();

// Opens the shared library file (a soname such as "libSDL2-2.0.so.0", found
// where the system looks for libraries) and fills functions[i] with the
// function names[i], for count names. False, with every entry null, when the
// library or any of the functions cannot be found.
bool LoadLibraryFunctions(const char* file, const char* const* names, LibraryFunction* functions, int32_t count);

// module/song_internal.h: for module/'s own files and its tests, not for the layers above.
#pragma once

#include "module/song.h"

// Where the last LoadXm found its file cut short, "" when it was whole:
//   "pattern 5", "instrument 3", "instrument 3 sample 2"
// (Callers outside module/ take the warning from a LoadReport.)
const char* LoadXmWarning();

// module/song_internal.h: for module/'s own files and its tests, not for the layers above.
#pragma once

#include "module/song.h"

// The lines of the last LoadXm given no LoadReport (the texts are
// LoadReport's): why it refused its file ("" after a success), and where it
// found its file cut short ("" when it was whole). One such load at a time.
const char* LoadXmFailure();
const char* LoadXmWarning();

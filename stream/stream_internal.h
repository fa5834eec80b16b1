// stream/stream_internal.h: for stream/'s own files and its tests, not for the layers above.
#pragma once

#include <cstdint>

#include "stream/stream.h"

// The set that reads memory (a null base or a negative size: an empty block;
// the position starts at 0). Every handle shares the one position.
StreamFunctions MemoryStreamFunctions(MemoryStream* memory, const uint8_t* base, int32_t size);

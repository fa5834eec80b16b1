// Prints the names of the mixing paths this processor has, one a line, from
// the scalar reference up (scripts/fuzz runs the whole-player target once on
// each).
#include <cstdio>

#include "mixer/mixer_internal.h"  // the mixing paths

int main() {
    for (int32_t path = 0; path < kMixPathCount; path++)
        if (MixPathAvailable(path)) std::printf("%s\n", MixPathName(path));
    return 0;
}

// The entry point of the demo: connect to the window system, then the
// start-up sequence, which never returns.
#include <cstdio>  // the one line on stderr when there is no display

#include "app/shell.h"
#include "platform/platform.h"

int main() {
    // With no display there is nothing to show a box on: one line and the
    // only exit code that is not 0.
    if (!StartPlatform()) {
        fprintf(stderr, "wobix: %s\n", PlatformFailure());
        return 1;
    }
    RunStartUp();
}

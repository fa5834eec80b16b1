// platform_device: the platform's audio device (platform/platform.h) as the
// mixer sees it (mixer.h's AudioDevice, whose functions take the table's user
// pointer), for the programs that play on the sound card: the demo's
// StartMusic, wobix-xm play and the tests over the headless back end. Header
// only: each function passes straight through to the platform and ignores
// the user pointer. A program makes its own table from them, with
// RaisePriority where its mixing thread competes with a window (the demo)
// or without it (wobix-xm, which then needs nothing of the window side).
#pragma once

#include "mixer/mixer.h"        // AudioDevice
#include "platform/platform.h"  // AudioOpen ... AudioCommit, RaiseThreadPriority

namespace platform_device {

inline bool Open(void*, int32_t rate) {
    return AudioOpen(rate);
}
inline void Play(void*, const int16_t* ring, uint32_t bytes) {
    AudioPlayLoop(ring, bytes);
}
inline uint64_t Position(void*) {
    return AudioPosition();
}
inline void Reset(void*) {
    AudioReset();
}
inline void Close(void*) {
    AudioClose();
}
inline void RaisePriority(void*) {
    RaiseThreadPriority();
}
inline void Commit(void*) {
    AudioCommit();
}

}  // namespace platform_device

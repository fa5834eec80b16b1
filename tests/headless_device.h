// The headless platform's audio device as the mixer sees it: its functions
// with the table's user pointer, which they do not need (playback and tool
// tests).
#pragma once

#include "mixer/mixer.h"
#include "platform/platform.h"

namespace headless_device {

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
inline void Commit(void*) {
    AudioCommit();
}

}  // namespace headless_device

inline const AudioDevice kHeadlessAudioDevice = {headless_device::Open,     headless_device::Play,
                                                 headless_device::Position, headless_device::Reset,
                                                 headless_device::Close,    nullptr,
                                                 headless_device::Commit,   nullptr};

// The headless platform's audio device as the mixer sees it (playback and
// tool tests): the platform's pass-through functions of
// music/platform_device.h over the headless back end, without a priority
// change.
#pragma once

#include "music/platform_device.h"

namespace headless_device = platform_device;

inline const AudioDevice kHeadlessAudioDevice = {headless_device::Open,     headless_device::Play,
                                                 headless_device::Position, headless_device::Reset,
                                                 headless_device::Close,    nullptr,
                                                 headless_device::Commit,   nullptr};

// scene: projections and textured quads, the frame loop with its clocks and
// timelines, and the particle field.
//
// Call order: InitParticleField (start-up) -> RunFrameLoop(clock reading),
// which never returns; only the window procedure's close path ends the process.
// Threads: main thread only, with the GL context current.
#pragma once

#include <cstdint>

// Sets the camera and the 500 particles (deterministic generator).
void InitParticleField();
// The endless frame loop, its three clocks started from clockReading.
[[noreturn]] void RunFrameLoop(uint32_t clockReading);

// The wave-out device reports its play position as a 32-bit count that wraps
// (after about 13.5 hours of bytes at 22050 Hz stereo 16-bit); AudioPosition
// promises a 64-bit count that never wraps. A PositionCounter extends the
// readings: each new reading adds its distance from the previous one, taken
// modulo 2^32, so a wrap between two readings is carried into the high part.
// It is exact as long as two readings are less than 2^32 units apart (the
// mixing thread reads every 5 ms).
// Pure arithmetic, no Windows header: the Linux tests check it.
// Threads: one reader at a time (the caller locks).
#pragma once

#include <cstdint>

struct PositionCounter {
    uint64_t total;        // units since the counter started
    uint32_t lastReading;  // the device's last 32-bit reading
};

// Starts counting from this reading, which counts as 0.
inline void StartPositionCounter(PositionCounter* counter, uint32_t reading) {
    counter->total = 0;
    counter->lastReading = reading;
}

// Takes a new reading and returns the units since the start.
inline uint64_t AdvancePositionCounter(PositionCounter* counter, uint32_t reading) {
    counter->total += static_cast<uint32_t>(reading - counter->lastReading);
    counter->lastReading = reading;
    return counter->total;
}

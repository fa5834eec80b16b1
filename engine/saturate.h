// engine internals: integer helpers that keep long slides and damaged
// envelope values from overflowing. Values in the normal range pass unchanged.
#pragma once

#include <cstdint>

// Keeps a 64-bit intermediate within int32 (periods after endless slides,
// panning after endless volume-column slides, envelope levels of huge points).
inline int32_t SaturateInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

// Truncates toward zero like a plain conversion, saturating where a plain
// conversion of a huge value would be undefined.
inline int32_t TruncateToInt32(double value) {
    if (value >= 2147483647.0) return INT32_MAX;
    if (!(value > -2147483648.0)) return INT32_MIN;
    return (int32_t)value;
}

// The 44-byte header of a 16-bit stereo PCM WAV file: what `wobix-xm render`
// writes before the sound, and the greeting video's sound track too.
#pragma once

#include <cstdint>
#include <cstring>

inline void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

// The header for dataBytes of 16-bit stereo sound at rate frames a second.
inline void WavHeader(uint8_t header[44], int32_t rate, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLittleEndian(header + 16, 16, 4);
    PutLittleEndian(header + 20, 1, 2);  // PCM
    PutLittleEndian(header + 22, 2, 2);  // stereo
    PutLittleEndian(header + 24, uint32_t(rate), 4);
    PutLittleEndian(header + 28, uint32_t(rate) * 4, 4);
    PutLittleEndian(header + 32, 4, 2);
    PutLittleEndian(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLittleEndian(header + 40, dataBytes, 4);
}

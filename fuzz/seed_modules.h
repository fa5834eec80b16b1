// seed_modules: small playing modules built with xmwrite, shared by the fuzz
// seed corpus (fuzz/make_seeds.cpp) and the hardening tests: every effect and
// volume-column command, jumps and loops, extreme pitches and sample offsets,
// over instruments with each loop kind and envelopes with sustain and loop.
//
// Use: WriteXm(Playing(EveryCommand(), 8)) and so on.
// Header-only so the fuzz seed tool, built outside CMake, can include it.
#pragma once

#include <cstdint>
#include <vector>

#include "xmwrite/xm_writer.h"

inline XmSample SeedSample(std::vector<int16_t> points, bool sixteenBit, uint8_t loopBits, uint32_t loopStart,
                           uint32_t loopLength) {
    XmSample sample;
    sample.points = std::move(points);
    sample.sixteenBit = sixteenBit;
    sample.loopBits = loopBits;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

// The instruments the playing seeds use: 1 an 8-bit forward loop with a
// sustained, looping volume envelope, a panning envelope, auto-vibrato and
// fadeout; 2 a 16-bit ping-pong loop from point 0; 3 a short sample without a
// loop; 4 a one-point ping-pong loop.
inline std::vector<XmInstrument> PlayingInstruments() {
    std::vector<int16_t> wave;
    for (int i = 0; i < 32; ++i) wave.push_back(int16_t(i < 16 ? 8 * i : 8 * (32 - i)));
    XmInstrument looped;
    looped.samples = {SeedSample(wave, false, 1, 8, 16)};
    looped.volumeEnvelope.points = {{0, 0}, {4, 64}, {10, 40}, {20, 50}, {40, 0}};
    looped.volumeEnvelope.flags = 7;
    looped.volumeEnvelope.sustainPoint = 2;
    looped.volumeEnvelope.loopStart = 1;
    looped.volumeEnvelope.loopEnd = 3;
    looped.panningEnvelope.points = {{0, 0}, {6, 64}, {12, 32}};
    looped.panningEnvelope.flags = 5;
    looped.panningEnvelope.loopStart = 0;
    looped.panningEnvelope.loopEnd = 2;
    looped.vibratoType = 1;
    looped.vibratoSweep = 4;
    looped.vibratoDepth = 15;
    looped.vibratoRate = 40;
    looped.fadeout = 0x800;
    XmInstrument pingPong;
    std::vector<int16_t> ramp;
    for (int i = 0; i < 48; ++i) ramp.push_back(int16_t(1000 * i - 24000));
    pingPong.samples = {SeedSample(ramp, true, 2, 0, 48)};
    pingPong.samples[0].relativeNote = 12;
    pingPong.samples[0].finetune = -100;
    XmInstrument oneShot;
    oneShot.samples = {SeedSample({100, -100, 50, -50, 25}, false, 0, 0, 0)};
    oneShot.samples[0].volume = 255;  // above 64: a damaged file's loud sample
    XmInstrument tiny;
    tiny.samples = {SeedSample({30000, -30000}, true, 2, 1, 1)};
    tiny.samples[0].relativeNote = -48;
    return {looped, pingPong, oneShot, tiny};
}

// A module whose channels play the given cells one after another, several
// cells to a row, with notes and instruments spread over the rows.
inline XmModule Playing(const std::vector<XmCell>& commands, uint16_t channels) {
    XmModule module;
    module.channelCount = channels;
    module.instruments = PlayingInstruments();
    XmPattern pattern;
    pattern.rowCount = int((commands.size() + channels - 1) / channels);
    if (pattern.rowCount > 64) pattern.rowCount = 64;
    for (size_t k = 0; k < size_t(pattern.rowCount) * channels; ++k) {
        XmCell cell = k < commands.size() ? commands[k] : XmCell{};
        if (cell.note == 0 && k % 3 == 0) cell.note = uint8_t(1 + (k * 37) % 96);
        if (cell.instrument == 0 && k % 5 == 0) cell.instrument = uint8_t(1 + k % 4);
        pattern.cells.push_back(cell);
    }
    module.patterns = {pattern};
    module.orders = {0, 0};
    module.speed = 3;
    module.bpm = 255;  // the most ticks in the two seconds the player renders
    return module;
}

// Every effect type with a few parameters, and every volume-column command.
inline std::vector<XmCell> EveryCommand() {
    static const uint8_t kParameters[] = {0x00, 0x01, 0x1F, 0xF1, 0x88, 0xFF};
    std::vector<XmCell> cells;
    for (uint8_t effect = 0; effect <= 35; ++effect) {
        if (effect == 11 || effect == 13) continue;  // jumps have a seed of their own
        for (uint8_t parameter : kParameters) cells.push_back(XmCell{0, 0, 0, effect, parameter});
    }
    for (uint8_t x = 0; x < 16; ++x)  // Exy
        cells.push_back(XmCell{0, 0, 0, 14, uint8_t(x << 4 | (x & 1 ? 0x1 : 0x3))});
    for (uint32_t volume = 0x10; volume <= 0xFF; volume += 7) cells.push_back(XmCell{0, 0, uint8_t(volume), 0, 0});
    return cells;
}

// Jumps and loops: breaks to rows the pattern lacks, jumps past the song,
// pattern loops, delays, speed 0 and the slowest tempo.
inline std::vector<XmCell> JumpCommands() {
    return {
        {0, 0, 0, 14, 0x60}, {0, 0, 0, 14, 0xE3}, {0, 0, 0, 15, 0x00}, {0, 0, 0, 14, 0x63}, {0, 0, 0, 13, 0x99},
        {0, 0, 0, 15, 0x20}, {0, 0, 0, 11, 0xFF}, {0, 0, 0, 13, 0x10}, {0, 0, 0, 11, 0x01}, {0, 0, 0, 14, 0x6F},
    };
}

// Pitch at both ends: the lowest and highest notes, endless slides, extra
// fine slides, sample offsets beyond the end, retriggers, on both tables.
inline std::vector<XmCell> PitchCommands() {
    return {
        {1, 4, 0, 2, 0xFF},    {96, 2, 0, 1, 0xFF},  {96, 1, 0, 33, 0x1F},  {1, 3, 0, 33, 0x2F},
        {50, 2, 0, 9, 0xFF},   {50, 1, 0, 9, 0x01},  {60, 2, 0, 14, 0x91},  {60, 1, 0, 27, 0x81},
        {0, 0, 0xF9, 3, 0xFF}, {96, 2, 0, 0, 0xFF},  {1, 4, 0, 4, 0xFF},    {0, 0, 0, 14, 0x5F},
        {97, 0, 0, 20, 0x00},  {60, 1, 0, 21, 0xFF}, {0, 0, 0xF0, 5, 0x00}, {96, 4, 0, 1, 0x00},
    };
}

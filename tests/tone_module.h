// A tone for tests: one looping square-wave instrument of 64 points played
// from C-4 on channel 1 of 2, at the start of every pattern, at speed 1 and
// 125 BPM (one tick a row, 882 frames a tick at 44100 Hz).
#pragma once

#include <cstdint>
#include <vector>

#include "xmwrite/xm_writer.h"

inline XmModule ToneModule(int rows, std::vector<uint8_t> orders, int patternCount, int16_t amplitude) {
    XmModule module;
    module.channelCount = 2;
    module.speed = 1;
    module.bpm = 125;
    module.orders = std::move(orders);
    XmInstrument instrument;
    XmSample sample;
    for (int i = 0; i < 64; i++) sample.points.push_back(int16_t(i < 32 ? amplitude : -amplitude));
    sample.loopBits = 1;
    sample.loopStart = 0;
    sample.loopLength = 64;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    for (int p = 0; p < patternCount; p++) {
        XmPattern pattern;
        pattern.rowCount = rows;
        pattern.cells.resize(size_t(rows) * 2);
        pattern.cells[0].note = XmNote("C-4");
        pattern.cells[0].instrument = 1;
        module.patterns.push_back(pattern);
    }
    return module;
}

// xmwrite: writes modules in the published XM layout, independently of the
// loader in module/. The greeting generator writes the demo's tune with it,
// and tests build their small modules with it instead of binary blobs.
//
// The writer stores what it is given: counts, sizes and flags can be set to
// values a real tracker would never write, so tests can craft damaged files.
// Sample data is given as PCM points and written delta-coded, 8- or 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note = 0;  // 1..96, 97 key-off
    uint8_t instrument = 0;
    uint8_t volumeColumn = 0;
    uint8_t effect = 0;
    uint8_t effectParam = 0;
};

struct XmPattern {
    int rowCount = 64;
    std::vector<XmCell> cells;  // rowCount x channelCount, row by row; missing cells are empty
    bool pack = true;           // packed cells (mask bytes) or all five bytes per cell
    int headerLength = 9;
};

struct XmEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (position, value), up to 12 written
    int pointCount = -1;  // the stored count; -1: points.size()
    uint8_t sustainPoint = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t flags = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmSample {
    std::string name;
    std::vector<int16_t> points;  // 8-bit samples use -128..127
    bool sixteenBit = false;
    uint8_t loopBits = 0;  // 0 none, 1 forward, 2 ping-pong
    uint32_t loopStart = 0;   // in points
    uint32_t loopLength = 0;  // in points
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    int64_t byteLengthOverride = -1;  // stored length in bytes; -1: from the points
    int64_t dataBytesOverride = -1;   // bytes of data actually written; -1: all
};

struct XmInstrument {
    std::string name;
    std::vector<XmSample> samples;
    int declaredSampleCount = -1;  // -1: samples.size()
    uint32_t headerSize = 0;       // 0: 263 with samples, 29 without
    uint32_t sampleHeaderSize = 40;
    uint8_t noteSampleMap[96] = {};
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    uint8_t vibratoType = 0;
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint16_t fadeout = 0;  // the file's value
};

struct XmModule {
    std::string name;
    std::string tracker = "wobix xmwrite";
    uint32_t headerSize = 276;
    int songLength = -1;  // -1: orders.size()
    uint16_t restartPosition = 0;
    uint16_t channelCount = 4;
    int patternCount = -1;     // -1: patterns.size()
    int instrumentCount = -1;  // -1: instruments.size()
    uint16_t flags = 1;        // bit 0: linear frequency table
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The module's bytes.
std::vector<uint8_t> WriteXm(const XmModule& module);

// A cell helper for tests and the tune: note names like "C-4", "F#3", "===".
uint8_t XmNote(const char* name);

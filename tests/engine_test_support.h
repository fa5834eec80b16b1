// Shared fixture of the engine tests: a tiny Song built in memory (patterns,
// one or more instruments with one sample each), an output opened at 22050 Hz
// on a device that plays nothing, and helpers that run the engine tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "mixer/mixer.h"
#include "module/song.h"
#include "stream/stream.h"

namespace enginetest {

constexpr int32_t kTestRate = 22050;

// Opens the output at 22050 Hz, which also clears every voice.
inline bool OpenTestOutput() {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    UseAudioDevice(OfflineAudioDevice());  // opens, plays nothing, runs no thread
    return OpenOutput(kTestRate);
}

// What a test sample looks like.
struct SampleSpec {
    uint32_t length = 1000;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;  // 0: no loop (the loop then spans the whole length, as loaded)
    uint8_t loopType = kLoopNone;
    uint8_t volume = 64;
    int32_t panning = 128;
    int8_t finetune = 0;
    int8_t relativeNote = 0;
};

// A Song with its storage. Patterns, instruments and samples are added before
// Start(); cells are written through Cell().
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestOutput());
        song.flags = 1;  // linear table unless a test says otherwise
        song.channelCount = 2;
        song.defaultSpeed = 6;
        song.defaultBpm = 125;
        song.initialGlobalVolume = 64;
    }

    // A pattern of rowCount rows (0: no cell storage) appended to the order table.
    int32_t AddPattern(int32_t rowCount, bool inOrder = true) {
        cellStore.emplace_back((size_t)(rowCount > 0 ? rowCount : 0) * (size_t)song.channelCount);
        patternStore.push_back(Pattern{rowCount, rowCount > 0 ? cellStore.back().data() : nullptr});
        int32_t number = (int32_t)patternStore.size() - 1;
        if (inOrder) song.orderTable[song.songLength++] = (uint8_t)number;
        return number;
    }

    NoteCell& Cell(int32_t pattern, int32_t row, int32_t channel) {
        return cellStore[(size_t)pattern][(size_t)(row * song.channelCount + channel)];
    }

    // Writes note (1..96, 255 key-off), instrument, volume column and effect into a cell.
    void Put(int32_t pattern, int32_t row, int32_t channel, uint8_t note, uint8_t instrument, uint8_t volumeColumn = 0,
             uint8_t effect = 0, uint8_t effectParam = 0) {
        Cell(pattern, row, channel) = NoteCell{note, instrument, volumeColumn, effect, effectParam};
    }

    // An instrument with one sample that every note maps to; returns its 1-based number.
    int32_t AddInstrument(const SampleSpec& spec = SampleSpec()) {
        pcmStore.emplace_back(spec.length + 8, (int16_t)1000);
        Sample sample = {};
        sample.data = spec.length ? pcmStore.back().data() : nullptr;
        sample.length = spec.length;
        sample.loopStart = spec.loopLength ? spec.loopStart : 0;
        sample.loopLength = spec.loopLength ? spec.loopLength : spec.length;
        sample.loopType = spec.loopType;
        sample.volume = spec.volume;
        sample.panning = spec.panning;
        sample.finetune = spec.finetune;
        sample.relativeNote = spec.relativeNote;
        sample.bitsPerPoint = 16;
        sampleStore.push_back(sample);
        Instrument instrument = {};
        instrument.sampleCount = 1;
        instrument.samples[0] = &sampleStore.back();
        for (int32_t i = 1; i < kMaxSamplesPerInstrument; i++) instrument.samples[i] = EmptySample();
        instrumentStore.push_back(instrument);
        return (int32_t)instrumentStore.size();
    }

    Instrument& InstrumentNumber(int32_t number) { return instrumentStore[(size_t)(number - 1)]; }
    Sample& SampleOf(int32_t number) { return *instrumentStore[(size_t)(number - 1)].samples[0]; }

    // What StartPlayback does to the Song before the first tick.
    void Start() {
        song.patterns = patternStore.data();
        song.patternCount = (int32_t)patternStore.size();
        song.usedPatternCount = song.patternCount;
        song.instruments = instrumentStore.data();
        song.instrumentCount = (int16_t)instrumentStore.size();
        song.globalVolume = song.initialGlobalVolume;
        song.nextOrder = -1;
        song.nextRow = -1;
        song.speed = song.defaultSpeed;
        song.row = 0;
        song.orderPosition = 0;
        song.samplesLeftInTick = 0;
        song.tick = 0;
        song.patternDelayTicks = 0;
        SetTempo(&song, song.defaultBpm);
        ResetChannels(&song);
    }

    // Runs one tick; true when it was a row start.
    bool Tick() {
        bool rowStart = song.tick == 0;
        XmTick(&song);
        return rowStart;
    }

    void Ticks(int32_t count) {
        for (int32_t i = 0; i < count; i++) Tick();
    }

    Channel& ChannelAt(int32_t index) { return ChannelTable()[index]; }
    Voice& VoiceAt(int32_t index) { return VoiceTable()[index]; }
    int32_t VoiceIndexOf(int32_t channel) { return (int32_t)(ChannelAt(channel).voice - VoiceTable()); }

    Song song = {};
    std::vector<Pattern> patternStore;
    std::deque<std::vector<NoteCell>> cellStore;
    std::vector<Instrument> instrumentStore;
    std::deque<Sample> sampleStore;
    std::deque<std::vector<int16_t>> pcmStore;
};

// Note numbers of the cells (1-based, C-0 is 1).
constexpr uint8_t kC4 = 49;  // note index 48: period 4608 linear, 1712 Amiga
constexpr uint8_t kKeyOff = 255;

}  // namespace enginetest

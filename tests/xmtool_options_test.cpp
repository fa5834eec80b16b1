// wobix-xm's pure helpers: channel lists, start positions, sound settings,
// output names and formats, play's key decoding and status line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/wobix-xm/commands.h"

namespace {

// Tables of inputs run through functions that need neither a terminal nor a sound device. The
// parsers return whether the text was valid and write their results and an error message through
// pointers. ResolveSoundSettings turns the option texts and numbers of a PlayerOptions into the
// masks and factors of a SoundSettings. DecodeKey and StatusLine are the two sides of the play
// display, bytes in and one line of text out. Results are preset to values no valid row expects,
// so a function that forgets to write one fails.
TEST(ChannelList, ListsAndRanges) {
    struct Case {
        const char* text;
        bool valid;
        uint32_t mask;
    };
    // Channel n is bit n - 1, so "1,3-5" sets bits 0, 2, 3 and 4: 1 + 4 + 8 + 16 = 0x1D. Channels
    // run from 1 to 32, repeats are harmless, and an empty item, a backward range or a space
    // refuses the whole list. The last row is too large even for 64 bits.
    const Case cases[] = {
        {"1", true, 0x1},
        {"1,3-5", true, 0x1D},
        {"32", true, 0x80000000u},
        {"1-32", true, 0xFFFFFFFFu},
        {"2,2", true, 0x2},
        {"4-4", true, 0x8},
        {"", false, 0},
        {"0", false, 0},
        {"33", false, 0},
        {"5-3", false, 0},
        {"1,", false, 0},
        {",1", false, 0},
        {"1-", false, 0},
        {"-2", false, 0},
        {"a", false, 0},
        {"1 ,2", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t mask = 0xDEAD;
        std::string error;
        EXPECT_EQ(ParseChannelList(c.text, &mask, &error), c.valid);
        if (c.valid) {
            EXPECT_EQ(mask, c.mask);
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << "the message names the value: " << error;
        }
    }
}

TEST(StartPosition, OrderAndRow) {
    struct Case {
        const char* text;
        bool valid;
        int32_t order, row;
    };
    // Order and row each run from 0 to 255. The row may be left out together with its colon, but a
    // colon needs a number on both sides.
    const Case cases[] = {
        {"0", true, 0, 0},    {"12", true, 12, 0},    {"3:16", true, 3, 16},  {"255:255", true, 255, 255},
        {"256", false, 0, 0}, {"1:256", false, 0, 0}, {":4", false, 0, 0},    {"1:", false, 0, 0},
        {"-1", false, 0, 0},  {"x", false, 0, 0},     {"1:2:3", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With "12" the row must still come back as 0, so the parser has to write the default
        // itself.
        int32_t order = -5, row = -5;
        std::string error;
        EXPECT_EQ(ParseStartPosition(c.text, &order, &row, &error), c.valid);
        if (c.valid) {
            EXPECT_EQ(order, c.order);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST(SoundSettings, MuteSoloGainWidth) {
    PlayerOptions options;
    SoundSettings settings = {};
    std::string error;
    ASSERT_TRUE(ResolveSoundSettings(options, &settings, &error));
    EXPECT_EQ(settings.mutedChannels, 0u);
    EXPECT_EQ(settings.gain, 1.0f) << "0 dB is exactly 1: the stage is skipped";
    EXPECT_EQ(settings.width, 1.0f) << "100 % is exactly 1: the stage is skipped";
    // No start was given: -1 lies outside the 0 to 255 a parsed order can have.
    EXPECT_EQ(settings.startOrder, -1);

    options.solo = "2-3";
    // Mute wins over solo: soloing 2-3 leaves bits 0x6 audible, muting 3 takes 0x4 away, and only
    // 0x2 is left.
    options.mute = "3";
    options.gainDb = -6.0;
    options.stereo = 0;
    options.start = "4:8";
    ASSERT_TRUE(ResolveSoundSettings(options, &settings, &error));
    EXPECT_EQ(settings.mutedChannels, ~0x2u) << "all but the solo, and the muted one among the solo";
    // Decibels become an amplitude factor as 10^(dB / 20), so -6 dB gives 10^-0.3, about 0.501.
    EXPECT_NEAR(settings.gain, std::pow(10.0, -0.3), 1e-6);
    EXPECT_EQ(settings.width, 0.0f);
    EXPECT_EQ(settings.startOrder, 4);
    EXPECT_EQ(settings.startRow, 8);

    options.solo = "0";
    EXPECT_FALSE(ResolveSoundSettings(options, &settings, &error));
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the option's name.
    EXPECT_EQ(error.rfind("--solo: ", 0), 0u) << error;
}

TEST(OutputNames, ExtensionsAndFormats) {
    struct Case {
        const char* path;
        const char* wav;
        OutputFormat format;
    };
    // Only a dot inside the file name starts an extension: the one in "dir.v2" doesn't count, nor
    // does the leading dot of ".xm", so both names get ".wav" appended. The format ignores upper
    // and lower case.
    const Case cases[] = {
        {"song.xm", "song.wav", kFormatUnknown},
        {"dir.v2/song", "dir.v2/song.wav", kFormatUnknown},
        {"a/b/.xm", "a/b/.xm.wav", kFormatUnknown},
        {"track.WAV", "track.wav", kFormatWav},
        {"x.flac", "x.wav", kFormatFlac},
        {"x.Ogg", "x.wav", kFormatOgg},
        {"c:\\music\\tune.xm", "c:\\music\\tune.wav", kFormatUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceExtension(c.path, ".wav"), c.wav);
        EXPECT_EQ(FormatForPath(c.path), c.format);
    }
    EXPECT_EQ(BaseName("a/b/song.xm"), "song.xm");
    EXPECT_EQ(BaseName("song.xm"), "song.xm");
    EXPECT_EQ(FormatTime(0), "0:00.0");
    // Tenths are cut off, not rounded: 75.36 s shows as 15.3, where rounding would give 15.4.
    // Negative times show as zero.
    EXPECT_EQ(FormatTime(75.36), "1:15.3");
    EXPECT_EQ(FormatTime(-3), "0:00.0");
}

TEST(PlayKeys, BytesFromARawTerminal) {
    struct Case {
        const char* name;
        std::string bytes;
        PlayKey key;
        int32_t used;
    };
    // The used count tells how many bytes to drop before decoding the next key. An unknown
    // sequence is consumed up to its final byte, so the q after "\x1b[15~" survives as a key,
    // while an incomplete one gives up just its escape byte.
    const Case cases[] = {
        {"space", " ", kKeyPause, 1},
        {"q", "q", kKeyQuit, 1},
        {"Ctrl-C as a byte", "\x03", kKeyQuit, 1},
        {"n", "n", kKeyNextFile, 1},
        {"p", "p", kKeyPreviousFile, 1},
        {"plus", "+", kKeyGainUp, 1},
        {"equals (plus without shift)", "=", kKeyGainUp, 1},
        {"minus", "-", kKeyGainDown, 1},
        {"up", "\x1b[A", kKeyPreviousOrder, 3},
        {"down", "\x1b[B", kKeyNextOrder, 3},
        {"right", "\x1b[C", kKeyForward, 3},
        {"left", "\x1b[D", kKeyBack, 3},
        {"left in application mode", "\x1bOD", kKeyBack, 3},
        {"right then q", "\x1b[Cq", kKeyForward, 3},
        {"a lone escape", "\x1b", kKeyNone, 1},
        {"escape and one byte", "\x1b[", kKeyNone, 1},
        {"a function key is skipped whole", "\x1b[15~q", kKeyNone, 5},
        {"another letter", "x", kKeyNone, 1},
        {"nothing", "", kKeyNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t used = -1;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(DecodeKey(bytes, int32_t(c.bytes.size()), &used), c.key);
        EXPECT_EQ(used, c.used);
    }
}

TEST(PlayStatus, LineContents) {
    // The meter has one character per channel: 0 gives a space, 64 an @ and 32 an =. Channel 4
    // also has level 64 but is muted by bit 0x8, so it shows a dash.
    const uint8_t levels[4] = {0, 64, 32, 64};
    StatusView view = {"Song title", 75.3, 192.0, 5, 17, 4, levels, 0x8, false, 0.0};
    std::string line = StatusLine(view, 100);
    EXPECT_EQ(line, "Song title  1:15.3 / 3:12.0  order   5 row  17   @=-");
    view.paused = true;
    view.gainDb = -3;
    // A negative total stands for an unknown length and prints as a question mark.
    view.total = -1;
    line = StatusLine(view, 100);
    EXPECT_EQ(line, "Song title  1:15.3 / ?  order   5 row  17  [paused]  -3 dB   @=-");
    // A narrow terminal shortens the title first, then the line.
    view.paused = false;
    view.gainDb = 0;
    view.total = 192.0;
    // Everything after the title takes 42 columns, which leaves 7 of the 49: four letters and
    // three dots. At 20 columns even that fixed part has to be cut.
    line = StatusLine(view, 49);
    EXPECT_EQ(line, "Song...  1:15.3 / 3:12.0  order   5 row  17   @=-");
    EXPECT_LE(StatusLine(view, 20).size(), 20u);
    EXPECT_EQ(StatusLine(view, 0), "");
}

}  // namespace

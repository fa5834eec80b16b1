// The stream layer: registration, the Stream operations and the memory stream.
#include "stream/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t kTen[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Counts calls of a second callback set, to see which set is in force.
int otherOpens = 0;
int32_t OtherOpen(const char*) {
    ++otherOpens;
    return 7;
}
void OtherClose(int32_t) {}
int32_t OtherRead(void*, int32_t, int32_t) {
    return 0;
}
void OtherSeek(int32_t, int32_t, int32_t) {}
int32_t OtherTell(int32_t) {
    return 0;
}
int32_t FailingOpen(const char*) {
    return 0;
}

void RegisterMemory() {
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMemory();
        MemoryAttach(kTen, 10);
    }
    void TearDown() override { RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr); }
};

TEST_F(StreamTest, OneMissingRoutineClearsTheWholeSet) {
    ASSERT_TRUE(StreamCallbacksRegistered());
    struct Case {
        const char* name;
        StreamOpenCallback open;
        StreamCloseCallback close;
        StreamReadCallback read;
        StreamSeekCallback seek;
        StreamTellCallback tell;
    };
    const Case cases[] = {
        {"no open", nullptr, MemoryClose, MemoryRead, MemorySeek, MemoryTell},
        {"no close", MemoryOpen, nullptr, MemoryRead, MemorySeek, MemoryTell},
        {"no read", MemoryOpen, MemoryClose, nullptr, MemorySeek, MemoryTell},
        {"no seek", MemoryOpen, MemoryClose, MemoryRead, nullptr, MemoryTell},
        {"no tell", MemoryOpen, MemoryClose, MemoryRead, MemorySeek, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterMemory();
        ASSERT_TRUE(StreamCallbacksRegistered());
        RegisterStreamCallbacks(c.open, c.close, c.read, c.seek, c.tell);
        EXPECT_FALSE(StreamCallbacksRegistered());
        // Nothing registered: the open fails instead of calling a missing routine.
        EXPECT_EQ(StreamOpen(""), nullptr);
    }
}

TEST_F(StreamTest, ACompleteSetReplacesThePrevious) {
    otherOpens = 0;
    RegisterStreamCallbacks(OtherOpen, OtherClose, OtherRead, OtherSeek, OtherTell);
    Stream* stream = StreamOpen("x");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->handle, 7);
    EXPECT_EQ(otherOpens, 1);
    StreamClose(stream);
}

TEST_F(StreamTest, OpenReturningZeroIsNoStream) {
    RegisterStreamCallbacks(FailingOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    EXPECT_EQ(StreamOpen("anything"), nullptr);
}

TEST_F(StreamTest, OperationsWithoutAStream) {
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(StreamRead(buffer, 4, nullptr), 0);
    EXPECT_EQ(StreamTell(nullptr), 0);
    StreamSeek(nullptr, 5, kSeekSet);
    StreamClose(nullptr);
    EXPECT_EQ(MemoryTell(1), 0);  // the seek without a Stream did not move anything
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(StreamTest, ShortReadThenNothing) {
    Stream* stream = StreamOpen("");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->handle, 1);
    uint8_t buffer[17];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(StreamRead(buffer, 17, stream), 10);
    EXPECT_EQ(std::memcmp(buffer, kTen, 10), 0);
    EXPECT_EQ(buffer[10], 0xAA);  // bytes beyond what was delivered are left alone
    EXPECT_EQ(StreamTell(stream), 10);
    EXPECT_EQ(StreamRead(buffer, 17, stream), 0);
    EXPECT_EQ(StreamTell(stream), 10);
    StreamClose(stream);
}

TEST_F(StreamTest, SeekTable) {
    struct Case {
        const char* name;
        int32_t start;
        int32_t offset;
        int32_t mode;
        int32_t expected;
    };
    const Case cases[] = {
        {"absolute", 0, 4, kSeekSet, 4},
        {"absolute past the end stops at the end", 2, 11, kSeekSet, 10},
        {"relative past the end stops at the end", 8, 5, kSeekCurrent, 10},
        {"relative back", 8, -3, kSeekCurrent, 5},
        {"from the end by -4", 0, -4, kSeekEnd, 6},
        {"from the end forward stops at the end", 3, 2, kSeekEnd, 10},
        {"mode 3 changes nothing", 7, 2, 3, 7},
        {"only the low byte of the mode counts", 0, 4, 0x100 + kSeekCurrent, 4},
        {"mode 0x100 is an absolute seek", 5, 2, 0x100, 2},
        // A position before the start is held at 0: the next read starts at the base.
        {"absolute negative clamps to 0", 5, -1, kSeekSet, 0},
        {"relative before the start clamps to 0", 3, -4, kSeekCurrent, 0},
        {"from the end before the start clamps to 0", 3, -11, kSeekEnd, 0},
        {"int32 extremes do not wrap: up", 9, INT32_MAX, kSeekCurrent, 10},
        {"int32 extremes do not wrap: down", 1, INT32_MIN, kSeekCurrent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAttach(kTen, 10);
        MemorySeek(1, c.start, kSeekSet);
        ASSERT_EQ(MemoryTell(1), c.start);
        MemorySeek(1, c.offset, c.mode);
        EXPECT_EQ(MemoryTell(1), c.expected);
        uint8_t byte = 0;
        const int32_t got = MemoryRead(&byte, 1, 1);
        if (c.expected < 10) {
            EXPECT_EQ(got, 1);
            EXPECT_EQ(byte, kTen[c.expected]);
        } else {
            EXPECT_EQ(got, 0);
        }
    }
}

TEST_F(StreamTest, SecondOpenContinuesAtTheSharedPosition) {
    Stream* first = StreamOpen("");
    uint8_t buffer[3];
    ASSERT_EQ(StreamRead(buffer, 3, first), 3);
    Stream* second = StreamOpen("other name");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(StreamTell(second), 3);
    ASSERT_EQ(StreamRead(buffer, 1, second), 1);
    EXPECT_EQ(buffer[0], '3');
    EXPECT_EQ(StreamTell(first), 4);
    StreamClose(first);
    StreamClose(second);
}

TEST_F(StreamTest, AttachRewindsAndOddReads) {
    MemorySeek(1, 6, kSeekSet);
    MemoryAttach(kTen + 2, 4);
    EXPECT_EQ(MemoryTell(1), 0);
    uint8_t buffer[8] = {};
    EXPECT_EQ(MemoryRead(buffer, -5, 1), 0);  // a negative count delivers nothing
    EXPECT_EQ(MemoryRead(buffer, 0, 1), 0);
    EXPECT_EQ(MemoryTell(1), 0);
    EXPECT_EQ(MemoryRead(buffer, 8, 1), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
    // An empty block: every read delivers 0, every seek ends at 0.
    MemoryAttach(nullptr, 100);
    EXPECT_EQ(MemoryRead(buffer, 8, 1), 0);
    MemorySeek(1, 50, kSeekSet);
    EXPECT_EQ(MemoryTell(1), 0);
    MemoryAttach(kTen, -3);
    EXPECT_EQ(MemoryRead(buffer, 8, 1), 0);
}

}  // namespace

// The wave-out device's 32-bit play position extended to a 64-bit count that
// never wraps (platform/win32/position_counter.h), as a table of reading
// sequences: plain advance, a wrap between two readings, several wraps, a
// start close to the wrap, no movement, and a day of playing at 22050 Hz.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32/position_counter.h"

namespace {

struct CounterCase {
    const char* name;
    uint32_t start;
    std::vector<uint32_t> readings;
    std::vector<uint64_t> expected;  // the count after each reading
};

const uint64_t kWrap = uint64_t(1) << 32;

const CounterCase kCases[] = {
    {"advances by the distance", 0, {88200, 176400, 176400 + 4}, {88200, 176400, 176404}},
    {"no movement keeps the count", 1000, {1000, 1000}, {0, 0}},
    {"starts from a nonzero reading", 500, {600, 100500}, {100, 100000}},
    {"carries a wrap between two readings", 0xFFFFFF00u, {0xFFFFFFF0u, 0x10u, 0x1000u}, {0xF0, 0x110, 0x1100}},
    {"a reading exactly at the wrap", 0xFFFFFFFCu, {0u, 4u}, {4, 8}},
    {"the largest step below a wrap", 0, {0xFFFFFFFFu, 0xFFFFFFFEu}, {0xFFFFFFFFu, 0x1FFFFFFFEu}},
    {"several wraps",
     0,
     {0x80000000u, 0u, 0x80000000u, 0u, 0x80000000u},
     {0x80000000u, kWrap, kWrap + 0x80000000u, 2 * kWrap, 2 * kWrap + 0x80000000u}},
};

class PositionCounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(PositionCounterTest, ExtendsTheReadings) {
    const CounterCase& c = GetParam();
    PositionCounter counter;
    StartPositionCounter(&counter, c.start);
    ASSERT_EQ(c.readings.size(), c.expected.size());
    for (size_t i = 0; i < c.readings.size(); i++) {
        EXPECT_EQ(AdvancePositionCounter(&counter, c.readings[i]), c.expected[i]) << "reading " << i;
        EXPECT_EQ(counter.total, c.expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PositionCounterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CounterCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A day at 22050 Hz stereo 16-bit (88,200 bytes/s) read every 5 ms: the 32-bit
// reading wraps about every 13.5 hours, the count goes on.
TEST(PositionCounter, ADayOfPlayingAtTheDemoRate) {
    const uint64_t bytesPerPoll = 88200 * 5 / 1000;
    const uint64_t polls = 24ull * 3600 * 1000 / 5;
    PositionCounter counter;
    StartPositionCounter(&counter, 0);
    uint64_t played = 0;
    uint64_t last = 0;
    int wraps = 0;
    for (uint64_t i = 0; i < polls; i++) {
        played += bytesPerPoll;
        uint32_t reading = static_cast<uint32_t>(played);
        if (reading < static_cast<uint32_t>(played - bytesPerPoll)) wraps++;
        uint64_t count = AdvancePositionCounter(&counter, reading);
        ASSERT_GT(count, last) << "poll " << i;
        last = count;
    }
    EXPECT_EQ(last, played);
    EXPECT_EQ(wraps, 1);
    EXPECT_GT(last, kWrap);
}

}  // namespace

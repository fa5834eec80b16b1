// Scene rendering: the clocks and their wrap, the photo and strip timelines,
// the quads' geometry, the particle generator and motion, one frame of the
// loop over the headless back end (only clocks, messages and the swap are
// observed there), and the drawing routines in an offscreen Mesa context.
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"  // the decoded pictures, their resources and layouts
#include "assets/assets_internal.h"
#include "platform/headless/headless.h"
#include "scene/scene_internal.h"

// Every C++ allocation of the test program is counted, so a test can see that
// drawing a frame makes none. Not under the sanitizers, which own operator new.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WOBIX_COUNTS_ALLOCATIONS 0
// Declared in this branch as well because AFrameAllocatesNothing names the counter even where it
// skips at run time; nothing raises it here, so it stays 0.
static long allocationCount = 0;
#else
// Read as an ordinary run-time condition by AFrameAllocatesNothing, so it needs a value of 0 or 1
// in both branches, not just a definition.
#define WOBIX_COUNTS_ALLOCATIONS 1
static long allocationCount = 0;
// Replaces the global operator for the whole program; the library's default array form forwards
// here, so vectors, strings and new[] are counted alike. Plain malloc calls from C code are not. A
// request for 0 bytes becomes 1, since malloc(0) may return null and would then look like
// exhaustion. Running out of memory aborts instead of throwing std::bad_alloc.
void* operator new(size_t size) {
    allocationCount++;
    void* block = malloc(size ? size : 1);
    if (!block) abort();
    return block;
}
// Not inlined: GCC would otherwise pair the malloc above with a free it
// inlines elsewhere and warn about a mismatch that is not one.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    // Must stay free, the partner of the malloc in the replaced operator new.
    free(block);
}
// Compilers may call this sized form from C++14 on, so it is replaced along with the unsized one;
// otherwise some blocks would leave through a different operator than they came in by.
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    free(block);
}
#endif

namespace {

// ---------------------------------------------------------------------------
// Clocks.

TEST(Clocks, ElapsedTimeIsTheSigned32BitDifference) {
    struct Case {
        const char* name;
        uint32_t reading, origin;
        int32_t elapsed;
    };
    // Both readings are unsigned, so the subtraction works modulo 2^32 and the result is then read
    // as signed. For the wrap case, 5 - 0xFFFFFFFB is 10; for the strip lead across the wrap,
    // 0xFFFFFFFF - 2999 is 2^32 - 3000, which reads as -3000. A difference of 2^31 or more
    // therefore comes out negative.
    const Case cases[] = {
        {"plain", 5000, 1000, 4000},
        {"across the 2^32 wrap", 5, 0xFFFFFFFBu, 10},
        {"reading before origin (strip lead)", 1000, 4000, -3000},
        {"strip lead across the wrap", 0xFFFFFFFFu, 2999, -3000},
        {"half the range turns negative", 0x80000000u, 0, INT32_MIN},
        {"just below half the range", 0x7FFFFFFFu, 0, INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(ElapsedMilliseconds(c.reading, c.origin), c.elapsed) << c.name;
}

TEST(Clocks, StripOriginLeadsBy3000AndWraps) {
    EXPECT_EQ(StripOriginFor(0), 3000u);
    // 2^32 - 1 + 3000 wraps to 2999: the sum is taken modulo 2^32, with no special case at the
    // clock's end.
    EXPECT_EQ(StripOriginFor(0xFFFFFFFFu), 2999u);
    EXPECT_EQ(StripOriginFor(0xFFFFF448u), 0u);  // 2^32 - 3000
    FrameClocks clocks;
    // All three clocks start from one reading; the strip clock alone is set 3000 ms ahead of it.
    StartFrameClocks(&clocks, 0xFFFFF000u);
    EXPECT_EQ(clocks.particleOrigin, 0xFFFFF000u);
    EXPECT_EQ(clocks.photoOrigin, 0xFFFFF000u);
    EXPECT_EQ(clocks.stripOrigin, 0xFFFFF000u + 3000u);
    // The first frame's strip time is -3000 even across the wrap.
    EXPECT_EQ(ElapsedMilliseconds(0xFFFFF000u, clocks.stripOrigin), -3000);
}

// ---------------------------------------------------------------------------
// Photo timeline.

TEST(PhotoTimeline, FadeInHoldFadeOut) {
    // With the slot starting at 1000, the rows fix its life by age: not drawn at age 0, fading in
    // over ages 1 to 2000, full up to 5000, fading out until 7000, where it is still drawn with
    // alpha 0, and gone at 7001. Each boundary is tested on both sides, because the neighbouring
    // slots and the end of the cycle depend on these exact milliseconds.
    struct Case {
        const char* name;
        int32_t photoTime;
        bool drawn;
        float alpha;
    };
    // Slot 1 (start 1000).
    const Case cases[] = {
        {"before start", 0, false, 0},
        {"exactly at start", 1000, false, 0},
        {"first millisecond", 1001, true, 0.0005f},
        {"half faded in", 2000, true, 0.5f},
        {"end of fade-in", 3000, true, 1.0f},
        {"holding", 3001, true, 1.0f},
        {"last full millisecond", 6000, true, 1.0f},
        {"first fade-out millisecond", 6001, true, (float)(1.0 - 1.0 / 2000.0)},
        {"half faded out", 7000, true, 0.5f},
        {"last drawn, alpha 0", 8000, true, 0.0f},
        {"gone", 8001, false, 0},
        {"negative time", -5, false, 0},
        {"most negative time", INT32_MIN, false, 0},
        {"largest time", INT32_MAX, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that reports the photo as drawn without
        // writing alpha fails the comparison.
        float alpha = -1.0f;
        bool drawn = FadingPhotoAlpha(c.photoTime, 1000, &alpha);
        EXPECT_EQ(drawn, c.drawn) << c.name;
        // For a slot that is not drawn alpha has no meaning, so the test demands nothing of it;
        // callers must look at the return value first.
        if (c.drawn) {
            EXPECT_EQ(alpha, c.alpha) << c.name;
        }
    }
    // The fade-in value is rounded from double to single precision.
    float alpha = 0;
    ASSERT_TRUE(FadingPhotoAlpha(1001, 1000, &alpha));
    EXPECT_EQ(alpha, (float)(1.0 / 2000.0));
}

// Which slots are drawn at a photo time, in drawing order.
std::vector<int> DrawnSlots(int32_t photoTime) {
    std::vector<int> slots;
    for (int slot = 1; slot <= 6; slot++) {
        // Only the return value counts here, so a slot drawn with alpha 0 is still listed. That is
        // why time 33000 gives slot 6: 33000 - 26000 is age 7000, the last drawn millisecond.
        float alpha;
        if (FadingPhotoAlpha(photoTime, PhotoStart(slot), &alpha)) slots.push_back(slot);
    }
    return slots;
}

TEST(PhotoTimeline, SlotsCrossFadeAndTheCycleEnds) {
    struct Case {
        const char* name;
        int32_t photoTime;
        std::vector<int> slots;
    };
    // The starts lie 5000 ms apart and a fade-out begins at age 5000, so one photo fades out
    // exactly while the next fades in. At 27000 slot 5 (start 21000) has age 6000 and slot 6
    // (start 26000) has age 1000, so both are drawn.
    const Case cases[] = {
        {"first second empty", 500, {}},      {"slot 1 alone", 4000, {1}},  {"cross-fade 1 to 2", 7000, {1, 2}},
        {"cross-fade 5 to 6", 27000, {5, 6}}, {"slot 6 alone", 30000, {6}}, {"last frame of the cycle", 33000, {6}},
        {"after the cycle", 33001, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DrawnSlots(c.photoTime), c.slots) << c.name;
    float alpha1 = 0, alpha2 = 0;
    // Halfway through the cross-fade slot 1 has age 6000, giving 1 - 1000/2000, and slot 2 has age
    // 1000, giving 1000/2000.
    FadingPhotoAlpha(7000, PhotoStart(1), &alpha1);
    FadingPhotoAlpha(7000, PhotoStart(2), &alpha2);
    EXPECT_EQ(alpha1, 0.5f);
    EXPECT_EQ(alpha2, 0.5f);
    EXPECT_FALSE(PhotoCycleEnds(33000));
    EXPECT_TRUE(PhotoCycleEnds(33001));
    // A large negative time must not end the cycle, which rules out a test on the magnitude or on
    // an unsigned value.
    EXPECT_FALSE(PhotoCycleEnds(-33001));
    // The columns are width, height and start time, with one row per slot. Slots count from 1, so
    // slot n is in row n - 1.
    const int sizes[6][3] = {{256, 192, 1000},  {256, 256, 6000},  {256, 256, 11000},
                             {256, 256, 16000}, {256, 256, 21000}, {256, 165, 26000}};
    for (int slot = 1; slot <= 6; slot++) {
        EXPECT_EQ(PhotoWidth(slot), sizes[slot - 1][0]);
        EXPECT_EQ(PhotoHeight(slot), sizes[slot - 1][1]);
        EXPECT_EQ(PhotoStart(slot), sizes[slot - 1][2]);
    }
}

// ---------------------------------------------------------------------------
// Strip timeline.

TEST(StripTimeline, PositionsAtKnownStripTimes) {
    struct Case {
        const char* name;
        int32_t stripTime;
        int slot;
        int x;
    };
    // The expected values are the slot's base offset minus the strip position, with the fraction
    // dropped toward zero, and the position is the strip time divided by 3. At -3000 the position
    // is -1000, so slot 2 stands at 4750 + 1000 = 5750. At -1 slot 7 stands at 24450.33, hence
    // 24450. Dropping toward zero also keeps slot 1 at 0 for 2 ms, where rounding down would give
    // -1.
    const Case cases[] = {
        {"first frame, slot 1", -3000, 1, 1000},
        {"first frame, slot 2", -3000, 2, 5750},
        {"first frame, slot 10", -3000, 10, 40450},
        {"-1 truncates toward zero", -1, 1, 0},
        {"-1, slot 7", -1, 7, 24450},
        {"-2 truncates toward zero", -2, 1, 0},
        {"-3 is one pixel right", -3, 1, 1},
        {"0", 0, 4, 13250},
        {"2 ms: still the base offset", 2, 1, 0},
        {"3 ms: one pixel left", 3, 1, -1},
        {"slot 1 enters the screen", -2400, 1, 800},
        {"slot 10 right end at the right edge", 130950, 10, -4200},
    };
    for (const Case& c : cases) EXPECT_EQ(StripX(c.slot, StripPosition(c.stripTime)), c.x) << c.name;
    // The gaps are uneven, from 3200 to 5200 pixels, so the offsets must come from a table.
    // StripQuad is 5000 wide, so neighbouring quads overlap wherever the gap is smaller than that.
    const int32_t offsets[10] = {0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450};
    for (int slot = 1; slot <= 10; slot++) EXPECT_EQ(StripBaseOffset(slot), offsets[slot - 1]);
}

TEST(StripTimeline, RestartOnlyAbove43650) {
    // 130950 / 3 is exactly 43650, which a double holds without error, so the strict limit can be
    // tested to the millisecond: 130951 gives 43650.33 and ends the cycle.
    EXPECT_EQ(StripPosition(130950), 43650.0);
    EXPECT_FALSE(StripCycleEnds(StripPosition(130950)));
    EXPECT_TRUE(StripCycleEnds(StripPosition(130951)));
    EXPECT_FALSE(StripCycleEnds(StripPosition(-3000)));
    // The division must be done in floating point; an integer division would turn -1 / 3 into 0.
    EXPECT_EQ(StripPosition(-1), -1.0 / 3.0);
}

// ---------------------------------------------------------------------------
// Live changes: where the clocks jump when a photo or a strip changes.

TEST(LiveChanges, APhotoChangeShowsThatSlotFullyFadedIn) {
    struct Case {
        const char* name;
        int slot;
        uint32_t reading;
    };
    const Case cases[] = {
        {"slot 1", 1, 100000},
        {"slot 2", 2, 100000},
        {"slot 6, the cycle's last", 6, 100000},
        {"slot 3 just after the clock wrapped", 3, 500},
        {"slot 1 at the clock's last value", 1, 0xFFFFFFFFu},
    };
    // Each row goes the whole way round: the reading gives an origin, and the origin with the same
    // reading gives the photo time again. Slot 3 starts at 11000 and is full from 13000 to 16000,
    // so at reading 500 its origin has to lie before the clock's wrap, and the signed difference
    // must still bring the time back.
    for (const Case& c : cases) {
        int32_t photoTime = ElapsedMilliseconds(c.reading, PhotoOriginShowing(c.slot, c.reading));
        float alpha = 0.0f;
        // Stops the test here, as a photo that is not drawn has no alpha worth comparing.
        ASSERT_TRUE(FadingPhotoAlpha(photoTime, PhotoStart(c.slot), &alpha)) << c.name;
        EXPECT_EQ(alpha, 1.0f) << c.name;
        EXPECT_FALSE(PhotoCycleEnds(photoTime)) << c.name;
        // No other slot shows over or under it.
        for (int other = 1; other <= 6; other++) {
            if (other == c.slot) continue;
            float otherAlpha = 0.0f;
            // A neighbour may still count as drawn as long as its alpha is 0. At photo time 13000,
            // the first full moment of slot 3, slot 2 (start 6000) has age 7000 and is drawn fully
            // transparent.
            if (FadingPhotoAlpha(photoTime, PhotoStart(other), &otherAlpha)) {
                EXPECT_EQ(otherAlpha, 0.0f) << c.name << ", slot " << other;
            }
        }
    }
}

TEST(LiveChanges, AStripChangePutsItsLetteringWhereItEntersTheScreen) {
    struct Case {
        const char* name;
        int slot;
        // Column inside the strip's own picture where its first covered pixel lies, counted from
        // the strip's left edge and not from the screen's.
        int letteringLeft;
        uint32_t reading;
    };
    const Case cases[] = {
        {"slot 1, lettering from column 0", 1, 0, 100000},
        {"slot 2, lettering from column 260", 2, 260, 100000},
        {"slot 10, the cycle's last", 10, 120, 100000},
        {"slot 5 just after the clock wrapped", 5, 40, 1000},
    };
    for (const Case& c : cases) {
        // The origin is turned back into a position through the division by 3, and StripX then
        // drops the fraction. The exact comparison below therefore also demands that no pixel is
        // lost on the way.
        double o =
            StripPosition(ElapsedMilliseconds(c.reading, StripOriginShowing(c.slot, c.letteringLeft, c.reading)));
        EXPECT_EQ(StripX(c.slot, o) + c.letteringLeft, kLineEntryX) << c.name;
        EXPECT_FALSE(StripCycleEnds(o)) << c.name;
    }
    // Lettering far right in the last strip: kept inside the cycle, not restarted.
    double o = StripPosition(ElapsedMilliseconds(100000, StripOriginShowing(10, 4990, 100000)));
    EXPECT_FALSE(StripCycleEnds(o));
    EXPECT_LT(StripX(10, o) + 4990, 800) << "the lettering is on the screen";
}

TEST(LiveChanges, LetteringStartsAtTheFirstCoveredColumn) {
    struct Case {
        const char* name;
        int column, row;  // the one covered pixel, or -1: none
        int left;
    };
    const Case cases[] = {
        {"an empty strip", -1, -1, 0},
        {"column 0", 0, 30, 0},
        {"column 1234 in the bottom row", 1234, 0, 1234},
        {"the last column in the top row", 4999, 59, 4999},
    };
    // Laid out as StripPixels returns its pictures: 5000 x 60 pixels of four bytes, the fourth
    // being the coverage. LetteringLeft gets a bare pointer, so the buffer must have this full
    // size.
    std::vector<uint8_t> strip(size_t(5000) * 60 * 4);
    for (const Case& c : cases) {
        std::fill(strip.begin(), strip.end(), 0);
        // Colour without coverage counts for nothing.
        for (size_t i = 0; i < strip.size(); i += 4) strip[i] = strip[i + 1] = strip[i + 2] = 255;
        // A coverage of 1 is the smallest that counts, so no threshold above zero would pass. Row
        // 0 is the bottom row: column 1234 there is byte 4939, while column 4999 in row 59 is byte
        // 1199999, the last one of the buffer. Between them the rows show that the whole height is
        // searched.
        if (c.column >= 0) strip[4 * (size_t(c.row) * 5000 + c.column) + 3] = 1;
        EXPECT_EQ(LetteringLeft(strip.data()), c.left) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Quads.

struct Box {
    // Edges, not pixels: a right edge of 800 means that column 799 is the last one covered.
    float left, bottom, right, top;
};
// Screen-space extent of a quad after its translation.
Box Extent(const Quad& quad) {
    // Starting from the first corner instead of from zero keeps the result right for quads that
    // lie wholly on one side of the origin.
    Box box = {quad.x[0], quad.y[0], quad.x[0], quad.y[0]};
    for (int corner = 0; corner < 4; corner++) {
        box.left = std::fmin(box.left, quad.x[corner]);
        box.right = std::fmax(box.right, quad.x[corner]);
        box.bottom = std::fmin(box.bottom, quad.y[corner]);
        box.top = std::fmax(box.top, quad.y[corner]);
    }
    // Corners are held relative to the quad's translation, so it is added once at the end and does
    // not disturb the minima and maxima.
    return {box.left + quad.translateX, box.bottom + quad.translateY, box.right + quad.translateX,
            box.top + quad.translateY};
}

TEST(Quads, ExtentsOnTheScreen) {
    struct Case {
        const char* name;
        Quad quad;
        Box box;
    };
    // Photos are centred on (600, 400) by half their size. For 256 x 192 that is 600 - 128 = 472
    // and 400 - 96 = 304. The odd height 165 is halved to 82, so the quad runs from 318 to 482 and
    // is 164 high.
    const Case cases[] = {
        {"background", BackgroundQuad(), {0, 0, 800, 600}},
        {"photo 256 x 192", PhotoQuad(256, 192), {472, 304, 728, 496}},
        {"photo 256 x 165 loses a row", PhotoQuad(256, 165), {472, 318, 728, 482}},
        {"photo 256 x 256", PhotoQuad(256, 256), {472, 272, 728, 528}},
        {"strip at -4200 ends at the right edge", StripQuad(-4200, 0), {-4200, 0, 800, 60}},
        {"strip at 1000", StripQuad(1000, 0), {1000, 0, 6000, 60}},
        {"billboard", ParticleQuad(), {-3, -3, 3, 3}},
    };
    for (const Case& c : cases) {
        Box box = Extent(c.quad);
        EXPECT_EQ(box.left, c.box.left) << c.name;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.name;
        EXPECT_EQ(box.right, c.box.right) << c.name;
        EXPECT_EQ(box.top, c.box.top) << c.name;
    }
}

TEST(Quads, CornerOrderAndTextureCoordinates) {
    // Lower left, upper left, upper right, lower right; t = 0 at the lower edge.
    const Quad quads[] = {BackgroundQuad(), PhotoQuad(256, 192), StripQuad(3, 4), ParticleQuad()};
    for (const Quad& quad : quads) {
        const float s[4] = {0, 0, 1, 1};
        const float t[4] = {0, 1, 1, 0};
        for (int corner = 0; corner < 4; corner++) {
            EXPECT_EQ(quad.s[corner], s[corner]);
            EXPECT_EQ(quad.t[corner], t[corner]);
        }
        // With the equalities below this proves an upright rectangle of positive width and height.
        // Together with s and t it means that no picture is drawn mirrored or upside down by its
        // own quad.
        EXPECT_LT(quad.x[0], quad.x[2]);
        EXPECT_EQ(quad.x[0], quad.x[1]);
        EXPECT_EQ(quad.x[2], quad.x[3]);
        EXPECT_LT(quad.y[0], quad.y[1]);
        EXPECT_EQ(quad.y[1], quad.y[2]);
        EXPECT_EQ(quad.y[0], quad.y[3]);
    }
    EXPECT_EQ(BackgroundQuad().translateX, 0.0f);
    // The photo's place comes from the translation alone, so it is the same for a size no slot
    // uses.
    EXPECT_EQ(PhotoQuad(10, 10).translateX, 600.0f);
    EXPECT_EQ(PhotoQuad(10, 10).translateY, 400.0f);
}

// ---------------------------------------------------------------------------
// Particle field.

TEST(ParticleGenerator, SequenceFromStateOne) {
    // The state moves to state * 214013 + 2531011 modulo 2^32. From 1 it becomes 2745024, and 41
    // is that divided by 65536 with the fraction dropped.
    uint32_t state = 1;
    const uint32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (uint32_t value : expected) EXPECT_EQ(NextRandom(&state), value);
    uint32_t wrap = 0xFFFFFFFFu;
    NextRandom(&wrap);
    // The product wraps: 0xFFFFFFFF acts as -1, so the new state is 2531011 - 214013 = 2316998.
    // Unsigned arithmetic makes this well defined.
    EXPECT_EQ(wrap, 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(ParticleGenerator, FourDrawsPerParticleInOrder) {
    Particle particles[2] = {};
    uint32_t state = 1;
    // Each particle takes dx, dy, dz and phase in that order, so the second one begins with the
    // fifth draw, 19169, and ends with the eighth, 29358. Another order would still look random
    // but would give a different field.
    InitParticles(particles, 2, &state);
    EXPECT_EQ(particles[0].dx, (float)(41.0 / 16384.0 - 1.0));
    EXPECT_EQ(particles[0].dy, (float)(18467.0 / 16384.0 - 1.0));
    EXPECT_EQ(particles[0].dz, (float)(6334.0 / 16384.0 - 1.0));
    // The phase keeps the raw draw, while the three directions are scaled from 0..32767 to the
    // range -1 up to just below 1.
    EXPECT_EQ(particles[0].phase, 26500u);
    EXPECT_EQ(particles[1].dx, (float)(19169.0 / 16384.0 - 1.0));
    EXPECT_EQ(particles[1].phase, 29358u);
}

// Every call starts the generator afresh: the second field equals the first
// (a test that ran InitParticleField before changes nothing).
TEST(ParticleField, InitialisationUses2000DrawsAndTheFixedCamera) {
    InitParticleField();
    InitParticleField();
    const Camera& camera = SceneCamera();
    EXPECT_EQ(camera.eye.z, 50.0f);
    EXPECT_EQ(camera.eye.x, 0.0f);
    EXPECT_EQ(camera.centre.z, 0.0f);
    // Static, so the whole field does not have to fit on the stack.
    static Particle expected[kParticleCount];
    uint32_t state = 1;
    InitParticles(expected, kParticleCount, &state);
    const Particle* particles = Particles();
    for (int i = 0; i < kParticleCount; i++) {
        ASSERT_EQ(particles[i].dx, expected[i].dx) << i;
        ASSERT_EQ(particles[i].dy, expected[i].dy) << i;
        ASSERT_EQ(particles[i].phase, expected[i].phase) << i;
        ASSERT_GE(particles[i].dx, -1.0f);
        // The largest draw, 32767, gives 32767 / 16384 - 1, which is exactly this number.
        ASSERT_LE(particles[i].dx, 0.99993896484375f);
        // With both directions zero a particle would stay at the start of its ray for all times.
        ASSERT_FALSE(particles[i].dx == 0.0f && particles[i].dy == 0.0f) << i;
    }
    // Four draws per particle make 2000 only for 500 particles, so comparing the final states also
    // ties kParticleCount to that number.
    uint32_t draws = 1;
    for (int i = 0; i < 2000; i++) NextRandom(&draws);
    EXPECT_EQ(state, draws);
}

TEST(ParticleField, PositionAndAlphaAlongTheRay) {
    struct Case {
        const char* name;
        uint32_t phase;
        float dx, dy;
        // A count of steps, not milliseconds; it is added to the phase to find how far along its
        // ray the particle is.
        double n;
        float x, y;
        float alpha;  // NAN: +infinity expected
    };
    // Let s be phase + n in single precision and f the remainder of s by 200. Then x = -20 + dx *
    // f, y = 10 + dy * f, and alpha is 5 divided by the distance from (-20, 10). Phase 100 gives f
    // = 100, the point (-120, 60) and the distance sqrt(12500). The remainder keeps the sign of s,
    // so n = -1 gives x = -21. Where f = 0 the distance is 0 and alpha becomes +infinity.
    const Case cases[] = {
        {"phase 100 at time 0", 100, -1.0f, 0.5f, 0.0, -120.0f, 60.0f, (float)(5.0 / (double)(float)sqrt(12500.0))},
        {"s a multiple of 200 sits at the origin", 200, -1.0f, 0.5f, 0.0, -20.0f, 10.0f, NAN},
        {"wraps every 200 steps", 100, -1.0f, 0.5f, 200.0, -120.0f, 60.0f, (float)(5.0 / (double)(float)sqrt(12500.0))},
        {"one step is 50 ms", 0, 1.0f, 0.0f, 1.0, -19.0f, 10.0f, 5.0f},
        {"negative time runs the opposite ray", 0, 1.0f, 0.0f, -1.0, -21.0f, 10.0f, 5.0f},
        // s = 2^24 + 1 rounds to 2^24 in single precision: f = 16, not 17.
        {"s goes through single precision", 0, 1.0f, 0.0f, 16777217.0, -4.0f, 10.0f, (float)(5.0 / 16.0)},
    };
    for (const Case& c : cases) {
        Particle particle = {};
        particle.phase = c.phase;
        particle.dx = c.dx;
        particle.dy = c.dy;
        PlaceParticle(&particle, c.n);
        EXPECT_EQ(particle.x, c.x) << c.name;
        EXPECT_EQ(particle.y, c.y) << c.name;
        EXPECT_EQ(particle.z, 0.0f) << c.name;
        // NAN equals nothing, itself included, so the marker has to be recognised with isnan and
        // not by comparison.
        if (std::isnan(c.alpha)) {
            EXPECT_TRUE(std::isinf(particle.alpha) && particle.alpha > 0) << c.name;
        } else {
            EXPECT_EQ(particle.alpha, c.alpha) << c.name;
        }
    }
    Particle particle = {};
    particle.phase = 100;
    particle.dx = -1.0f;
    particle.dy = 0.5f;
    PlaceParticle(&particle, 0.0);
    // A check that does not repeat the formula: 5 / 111.8 is about 0.0447.
    EXPECT_NEAR(particle.alpha, 0.0447, 0.0001);
}

TEST(ParticleField, BillboardAnglesFromTheFixedCamera) {
    Camera camera = {{0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}};
    // Both start at values other than the expected ones, so an angle left unwritten is noticed.
    float angleX = 0, angleY = 1;
    BillboardAngles(camera, &angleX, &angleY);
    EXPECT_EQ(angleY, 0.0f);
    // Needed beside the comparison above, because -0.0f == 0.0f holds and EXPECT_EQ cannot tell
    // the two apart.
    EXPECT_TRUE(std::signbit(angleY));  // atan of -0 is -0
    EXPECT_EQ(angleX, 3.14f);
    // A camera looking from the side: atan(1) in degrees of 180/3.14.
    Camera side = {{-50.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}};
    BillboardAngles(side, &angleX, &angleY);
    // The arctangent is rounded to single precision before it is multiplied, and the cast order
    // here repeats that. Because the factor is 180 / 3.14, the result is about -45.02 and not -45.
    EXPECT_EQ(angleY, (float)((double)(float)atan(-1.0) * 57.324840764331206));
}

// ---------------------------------------------------------------------------
// One frame of the loop over the headless back end.

std::vector<std::string> dispatched;
// A plain function is registered as the window procedure and has no object to store into, so what
// it receives goes to the global list.
intptr_t RecordingProcedure(uint32_t message, uintptr_t, intptr_t) {
    dispatched.push_back(std::to_string(message));
    return 0;
}

class Frame : public ::testing::Test {
protected:
    // Runs before each test. The list of dispatched messages is global and would otherwise carry
    // over from the test before.
    void SetUp() override {
        HeadlessReset();
        dispatched.clear();
        RegisterWindowClass("wobix", RecordingProcedure);
        InitParticleField();
    }
};

TEST_F(Frame, PumpsOneMessageThenSwapsOnce) {
    // Two messages are queued so that taking one per frame can be told from draining the queue:
    // one must be dispatched and one left.
    HeadlessQueueMessage(kMessageKeyDown, 65, 0);
    HeadlessQueueMessage(kMessageKeyDown, 66, 0);
    FrameClocks clocks;
    StartFrameClocks(&clocks, 0);
    RunOneFrame(&clocks);
    EXPECT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(HeadlessQueueLength(), 1u);
    const std::vector<std::string>& calls = HeadlessCalls();
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "SwapMainBuffers");
    EXPECT_EQ(HeadlessCallCount("SwapMainBuffers"), 1);
}

TEST_F(Frame, OriginsResetOnlyPastTheCycleEnds) {
    struct Case {
        const char* name;
        uint32_t start, now;  // loop started at start; the clock reads now
        uint32_t photoOrigin, stripOrigin;
    };
    // Adding 33000 to this start passes 2^32, so the rows below that use it have a reading
    // numerically smaller than the origin.
    const uint32_t wrap = 0xFFFFF000u;  // the run starts 4096 ms before the clock wraps
    const Case cases[] = {
        {"first frame", 100, 100, 100, 3100},
        {"photo time 33000 keeps the origin", 100, 33100, 100, 3100},
        {"photo time 33001 resets it", 100, 33101, 33101, 3100},
        {"O = 43650 keeps the strips", 0, 133950, 133950, 3000},
        {"O above 43650 restarts them", 0, 133951, 133951, 136951},
        {"across the wrap: no reset yet", wrap, wrap + 33000u, wrap, wrap + 3000u},
        {"across the wrap: reset", wrap, wrap + 33001u, wrap + 33001u, wrap + 3000u},
    };
    for (const Case& c : cases) {
        FrameClocks clocks;
        StartFrameClocks(&clocks, c.start);
        // The start is given to StartFrameClocks directly, so the platform clock need only show
        // the later time that RunOneFrame reads.
        HeadlessSetClock(c.now);
        RunOneFrame(&clocks);
        // The particle clock has no cycle to restart, so its origin stays put even in the rows
        // where the other two jump. At 133951 the strip time is 130951, so the strip origin moves
        // to 133951 + 3000, while the photo origin becomes the reading itself.
        EXPECT_EQ(clocks.particleOrigin, c.start) << c.name;
        EXPECT_EQ(clocks.photoOrigin, c.photoOrigin) << c.name;
        EXPECT_EQ(clocks.stripOrigin, c.stripOrigin) << c.name;
    }
}

// A change the platform hands over (HeadlessChangeResources) is taken up by
// the running frame loop: the changed pictures decoded again, the photo clock
// at the first changed photo, the strip clock at the first changed strip's
// lettering; anything else leaves the clocks and the other pictures alone.
TEST_F(Frame, ChangedResourcesAreTakenUpAndTheirClocksJump) {
    // Owns the bytes of all resources. They are registered by pointer and later edited in place,
    // so the buffers must live as long as the back end may read them; the reserve keeps the outer
    // vector from moving its entries while it is filled.
    std::vector<std::vector<uint8_t>> store;
    store.reserve(32);
    // Registers a zero-filled resource and returns its index in store, which at[] keeps so that
    // the bytes can be found again by id.
    auto add = [&store](uint16_t id, uint32_t size) {
        store.emplace_back(size, uint8_t(0));
        HeadlessAddResource(id, store.back().data(), size);
        return store.size() - 1;
    };
    size_t at[141] = {};  // resource id -> its place in store
    std::vector<uint16_t> added = {106, 107, 102, 140};
    added.insert(added.end(), kPhotoSlotResource, kPhotoSlotResource + kPhotoCount);
    added.insert(added.end(), kStripSlotResource, kStripSlotResource + kStripCount);
    // Resources 102 and 140 get small sizes of their own; this test never looks at their contents,
    // only at the fact that they changed.
    for (uint16_t id : added) at[id] = add(id, id == 102 ? 64 : id == 140 ? 5 : LayoutSize(id));
    // The decoders alone: no GL here (this test's textures are unmade, so
    // nothing is refilled).
    ASSERT_TRUE(DecodeBackground() && DecodePhotos() && DecodeStrips()) << AssetFailure();

    struct Case {
        const char* name;
        uint16_t first, second;  // the changed resources; second 0: only one
        int photoSlot;           // the slot the photo clock shows, 0: it keeps its origin
        int stripSlot;           // the slot the strip clock shows, 0: it keeps its origin
    };
    // Resource order is not slot order: 120 belongs to slot 2 and 121 to slot 1. When both change,
    // the lowest slot wins, whichever id comes first. A photo and a strip in one change move both
    // clocks independently.
    const Case cases[] = {
        {"photo slot 3 (resource 122)", 122, 0, 3, 0}, {"photos of slots 2 and 1: slot 1 shows", 120, 121, 1, 0},
        {"strip slot 2 (resource 126)", 126, 0, 0, 2}, {"the paletted strip of slot 7 (resource 131)", 131, 0, 0, 7},
        {"a photo and a strip", 125, 134, 6, 10},      {"the background", 107, 0, 0, 0},
        {"the tune and the title", 102, 140, 0, 0},
    };
    const int kLetteringColumn = 300;
    uint8_t marker = 40;
    for (const Case& c : cases) {
        // A new value for every case, so pixels left from an earlier one cannot satisfy the
        // checks.
        marker++;
        const uint16_t ids[] = {c.first, c.second};
        const int count = c.second ? 2 : 1;
        for (int i = 0; i < count; i++) {
            const uint16_t id = ids[i];
            std::vector<uint8_t>& bytes = store[at[id]];
            // Pixel data starts after 18 bytes and is stored blue first, while the decoded picture
            // is RGBA; the marker is therefore looked for at index 2 further down.
            if (id == 107 || (id >= 120 && id <= 125)) bytes[18] = marker;  // the first pixel's blue
            if (id >= 126 && id <= 135) {
                // Leaves the strip without any coverage, so the one byte set next is certainly the
                // first covered column.
                std::fill(bytes.begin(), bytes.end(), uint8_t(0));
                // The source has one byte per pixel, so column 300 of row 10 is byte 50300 of the
                // payload. After decoding it is the fourth byte of that pixel, at 4 * 50300 + 3.
                // The payload offset is asked for by id because the table also has a paletted
                // strip.
                bytes[PayloadOffset(id) + 5000 * 10 + kLetteringColumn] = marker;  // row 10
            }
        }
        FrameClocks clocks;
        StartFrameClocks(&clocks, 1000);
        // Hands over the clocks that later changes will move, as HeadlessChangeResources is not
        // given them. Each new FrameClocks needs this call again, since the one of the previous
        // round is out of scope.
        StartLiveChanges(&clocks);
        // Must come before the change, because the jump is computed from the clock's reading at
        // that moment.
        HeadlessSetClock(90000);
        HeadlessChangeResources(ids, count);
        // The photo time is 89000 here, far past the cycle's end, yet an untouched origin stays at
        // 1000: restarting the cycle is the work of RunOneFrame, which is not called in this test.
        EXPECT_EQ(clocks.photoOrigin, c.photoSlot ? PhotoOriginShowing(c.photoSlot, 90000) : 1000u) << c.name;
        EXPECT_EQ(clocks.stripOrigin,
                  c.stripSlot ? StripOriginShowing(c.stripSlot, kLetteringColumn, 90000) : StripOriginFor(1000))
            << c.name;
        EXPECT_EQ(clocks.particleOrigin, 1000u) << c.name;
        for (int i = 0; i < count; i++) {
            const uint16_t id = ids[i];
            // Searches for the slot by id, because the slot tables do not follow the order of the
            // ids.
            for (int slot = 1; slot <= kPhotoCount; slot++) {
                if (kPhotoSlotResource[slot - 1] == id) {
                    EXPECT_EQ(PhotoPixels(slot)[2], marker) << c.name;
                }
            }
            for (int slot = 1; slot <= kStripCount; slot++) {
                if (kStripSlotResource[slot - 1] == id) {
                    EXPECT_EQ(StripPixels(slot)[4 * (5000 * 10 + kLetteringColumn) + 3], marker) << c.name;
                }
            }
            if (id == 107) {
                EXPECT_EQ(BackgroundPixels()[2], marker) << c.name;
            }
        }
    }
    // A changed photo that is cut short: no picture and no clock changes.
    const uint8_t before = PhotoPixels(4)[2];
    // The resources are registered anew because the size of 123 has to change: it is now one byte
    // short of its layout, while the others keep their full size.
    HeadlessReset();
    for (uint16_t id : added) {
        uint32_t size = id == 123 ? LayoutSize(id) - 1 : uint32_t(store[at[id]].size());
        HeadlessAddResource(id, store[at[id]].data(), size);
    }
    // Differs from the decoded byte whatever that was (255 would wrap to 0), so a decoder that
    // wrote even the first pixel before finding the data short would be caught.
    store[at[123]][18] = uint8_t(before + 1);
    FrameClocks clocks;
    StartFrameClocks(&clocks, 1000);
    // Comes after the reset and again with the new clocks, so that an unchanged origin below means
    // the change was refused and not that nobody was listening.
    StartLiveChanges(&clocks);
    HeadlessSetClock(90000);
    const uint16_t cut[] = {123};
    HeadlessChangeResources(cut, 1);
    EXPECT_EQ(PhotoPixels(4)[2], before);
    EXPECT_EQ(clocks.photoOrigin, 1000u);
}

}  // namespace

// ---------------------------------------------------------------------------
// The drawing routines in an offscreen Mesa context: the state they leave,
// the projections, and what reaches the colour and depth buffers.
#ifdef WOBIX_OSMESA
#include "assets/assets.h"
#include "platform/gl.h"
#include "tests/offscreen_gl.h"

namespace {

// The colour buffer the context draws into, four bytes per pixel. It is global so that it outlasts
// each test and At can read it directly.
uint8_t offscreen[800 * 600 * 4];

bool OffscreenContext() {
    return MakeOffscreenContext(offscreen, 800, 600);
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here ends the set-up and GoogleTest then skips the test body, so no test calls
        // GL without a context.
        ASSERT_TRUE(OffscreenContext());
        // The shell's initial state.
        glViewport(0, 0, 800, 600);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearDepth(1.0);
        // Comes last because it uses the clear colour and clear depth set above.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // A texture of one colour (RGBA bytes).
    uint32_t SolidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // The cast comes before the multiplication so that the product is computed in size_t.
        std::vector<uint8_t> pixels((size_t)width * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        return CreateTexture(pixels.data(), width, height);
    }
    // Points at the red byte of a pixel, with row 0 at the bottom as in GL. glFinish makes sure
    // that pending drawing has reached the buffer. The pointer leads into the live buffer, so its
    // bytes change with the next drawing.
    static const uint8_t* At(int x, int y) {
        glFinish();
        return offscreen + 4 * (y * 800 + x);
    }
    static float DepthAt(int x, int y) {
        // Depth lies between 0 and 1, so -1 shows that nothing was read.
        float depth = -1.0f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }
    static int Integer(GLenum name) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
};

TEST_F(Drawing, ScreenQuadsLeaveBlendingOffAndTexturingOn) {
    uint32_t texture = SolidTexture(4, 2, 200, 10, 10, 255);
    DrawBackground(texture);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), (int)texture);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // A depth of 1 means every push was matched by a pop; a leak would fill the small stack within
    // a few frames.
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // One unit is one pixel: the scale 2 / 800 and the offset -1 send x = 0 to -1 and x = 800 to
    // 1. The matrix is stored by columns, so the offsets are elements 12 and 13.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 800.0f);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 600.0f);
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[13], -1.0f);
    // The background covers every corner.
    const int corners[4][2] = {{0, 0}, {799, 0}, {0, 599}, {799, 599}};
    for (const auto& corner : corners) EXPECT_EQ(At(corner[0], corner[1])[0], 200) << corner[0] << "," << corner[1];
}

TEST_F(Drawing, PerspectiveIsMirroredLeftToRight) {
    SetPerspectiveProjection(60.0f);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    double cotangent = 1.0 / tan(30.0 * M_PI / 180.0);
    // The aspect ratio is passed as -4/3, which makes the x scale about -1.299 while the y scale
    // stays 1.732. The negative sign is what mirrors the view.
    EXPECT_NEAR(projection[0], cotangent / (double)(-4.0f / 3.0f), 1e-5);
    EXPECT_LT(projection[0], 0.0f);
    EXPECT_NEAR(projection[5], cotangent, 1e-5);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
}

// The camera step: perspective 60 and the camera at (0, 0, 50) looking at
// the origin, up along y: the modelview is a translation by -50 along z.
TEST_F(Drawing, SceneCameraLooksFromFiftyAlongZAtTheOrigin) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(7.0f, 0.0f, 0.0f);  // left from before: the step starts afresh
    // Sets the camera that SetSceneCamera reads, so it has to run first.
    InitParticleField();
    SetSceneCamera();
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double cotangent = 1.0 / tan(30.0 * M_PI / 180.0);
    EXPECT_NEAR(projection[5], cotangent, 1e-5);
    EXPECT_LT(projection[0], 0.0f);
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Stored by columns: the last four numbers are the translation, here (0, 0, -50), and the rest
    // is the identity.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -50, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(modelview[i], expected[i], 1e-5) << "element " << i;
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(Drawing, PhotoWithAlphaZeroShowsNothingButClearsDepth) {
    uint32_t texture = SolidTexture(4, 4, 255, 255, 255, 255);
    // Fills the depth buffer with a value other than 1, so that a clear done by DrawPhoto can be
    // seen. The clear value is then set back to 1, because glClear uses whatever value is current.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    DrawPhoto(texture, 256, 192, 0.0f);
    EXPECT_EQ(At(600, 400)[0], 0);
    EXPECT_FLOAT_EQ(DepthAt(10, 10), 1.0f);  // outside the quad: cleared
    float colour[4];
    // The photo's alpha reaches GL through the current colour, which modulates the texture.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[3], 0.0f);
    // Alpha 1: the quad spans x 472..727 and y 304..495, centred on (600, 400).
    DrawPhoto(texture, 256, 192, 1.0f);
    // The right and top edges are exclusive: with edges at 472 and 728 the last column is 727, and
    // 728 must stay black.
    EXPECT_EQ(At(472, 304)[0], 255);
    EXPECT_EQ(At(727, 495)[0], 255);
    EXPECT_EQ(At(471, 400)[0], 0);
    EXPECT_EQ(At(728, 400)[0], 0);
    EXPECT_EQ(At(600, 303)[0], 0);
    EXPECT_EQ(At(600, 496)[0], 0);
}

TEST_F(Drawing, StripAtMinus4200EndsAtTheRightEdge) {
    uint32_t texture = SolidTexture(5000, 60, 255, 255, 255, 255);
    DrawStrip(texture, -4200, 0);
    EXPECT_EQ(At(0, 0)[0], 255);
    EXPECT_EQ(At(799, 59)[0], 255);
    EXPECT_EQ(At(400, 60)[0], 0);  // 60 pixels high
    // Only colour is cleared. The first strip's depth stays, and under GL_LESS it would reject a
    // second quad at the same depth if DrawStrip did not deal with it itself.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawStrip(texture, -4201, 0);
    EXPECT_EQ(At(799, 30)[0], 0);  // one pixel further left leaves the last column empty
    EXPECT_EQ(At(798, 30)[0], 255);
}

TEST_F(Drawing, ParticlePassWritesNoDepthAndRestoresTheBlendFunction) {
    InitParticleField();
    // Makes the sprite texture that DrawParticleField binds, so it must come before the drawing.
    BuildParticleSprite();
    SetPerspectiveProjection(60.0f);
    const Camera& camera = SceneCamera();
    // Relies on SetPerspectiveProjection leaving the modelview matrix current; otherwise the
    // camera would be multiplied into the projection.
    gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.centre.x, camera.centre.y, camera.centre.z, 0, 1, 0);
    DrawParticleField(0);
    // The pass switches depth writes off and must switch them on again: glClear obeys the mask
    // too, so with it off the next frame's depth clear would do nothing.
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    // Blending stays enabled after this pass, unlike after the screen quads, so what is drawn next
    // must set it for itself.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), (int)Textures().sprite);
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
    // Depth writes were off: the depth buffer is still cleared everywhere.
    std::vector<float> depth(800 * 600);
    glReadPixels(0, 0, 800, 600, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    for (float value : depth) ASSERT_EQ(value, 1.0f);
    // The rays start at world (-20, 10): through the mirrored view, right of and above the centre.
    EXPECT_EQ(At(608, 404)[0], 255);
    EXPECT_LT(At(192, 404)[0], 128);
}

TEST_F(Drawing, AFrameAllocatesNothing) {
    if (!WOBIX_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the build without sanitizers";
    InitParticleField();
    BuildParticleSprite();
    // Mesa compiles its shaders (in C++) the first time it meets a state: one
    // frame with a cross-fade first, then frames at other times are counted.
    auto frame = [](int32_t time) {
        // Clears, then draws the scene base, the photos and the strips. The same number serves as
        // time for all three, which is enough to reach their different paths.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawSceneBase(time);
        DrawPhotoTimeline(time);
        DrawStripTimeline(StripPosition(time));
    };
    frame(7000);
    // Taken after the first frame, and nothing but drawing happens until the comparison, since
    // other test code could allocate.
    long before = allocationCount;
    // Chosen for their branches: no photo yet, a cross-fade, past the photo cycle, the first strip
    // position, past the strip cycle, and another cross-fade between slots 2 and 3.
    const int32_t times[] = {0, 7001, 33001, -3000, 130951, 12345};
    for (int32_t time : times) frame(time);
    EXPECT_EQ(allocationCount - before, 0);
}

// The live swap refills a changed picture's texture under the name the
// frame loop draws with: a changed photo and a changed strip are in their
// textures at once, the other textures keep theirs.
TEST_F(Drawing, AChangedPictureIsRefilledUnderItsTextureName) {
    HeadlessReset();
    std::vector<std::vector<uint8_t>> store;
    store.reserve(32);
    std::vector<uint16_t> ids = {106, 107};
    ids.insert(ids.end(), kPhotoSlotResource, kPhotoSlotResource + kPhotoCount);
    ids.insert(ids.end(), kStripSlotResource, kStripSlotResource + kStripCount);
    size_t at[141] = {};
    for (uint16_t id : ids) {
        store.emplace_back(LayoutSize(id), uint8_t(id == 106 ? 255 : 0));
        at[id] = store.size() - 1;
        HeadlessAddResource(id, store.back().data(), LayoutSize(id));
    }
    ASSERT_TRUE(DecodeBackground() && DecodePhotos() && DecodeStrips()) << AssetFailure();
    // Builds the textures from the decoded pictures, so the decoders have to run first.
    CreateSceneTextures();
    // A copy, not a reference, so that the names before the change can be compared with those
    // after it.
    const TextureSet before = Textures();
    // Photo slot 3 (122) becomes blue 30, green 20, red 10; strip slot 2 (126) coverage 200.
    std::vector<uint8_t>& photo = store[at[122]];
    // Steps through whole three-byte pixels after the 18-byte header; the bound i + 2 keeps the
    // last write inside the buffer.
    for (size_t i = 18; i + 2 < photo.size(); i += 3) {
        photo[i] = 30;
        photo[i + 1] = 20;
        photo[i + 2] = 10;
    }
    // Strip pixels are single coverage bytes, so filling everything after the header covers the
    // whole strip evenly.
    std::fill(store[at[126]].begin() + 18, store[at[126]].end(), uint8_t(200));
    FrameClocks clocks;
    StartFrameClocks(&clocks, 0);
    StartLiveChanges(&clocks);
    const uint16_t changed[] = {122, 126};
    HeadlessChangeResources(changed, 2);
    EXPECT_EQ(memcmp(&before, &Textures(), sizeof before), 0) << "the same texture names";

    // Reads one texel back as four RGBA bytes. glGetTexImage returns the complete level, so the
    // buffer is sized from the texture's own width and height. The four bytes are copied out
    // because the buffer ends with the call. It leaves the given texture bound.
    auto texel = [](uint32_t texture, int x, int y) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const uint8_t* p = &pixels[4 * (size_t(y) * width + x)];
        return std::vector<uint8_t>{p[0], p[1], p[2], p[3]};
    };
    // The arrays count from 0 and slots from 1, so photos[2] is slot 3 and strips[1] is slot 2.
    // The blue-first source bytes 30, 20, 10 come back as red 10, green 20, blue 30, with alpha
    // 255 because the source has none.
    EXPECT_EQ(texel(Textures().photos[2], 100, 100), (std::vector<uint8_t>{10, 20, 30, 255}));
    // The coverage arrives as alpha and not as a shade of the colour, so blending can lay the
    // lettering over the scene.
    EXPECT_EQ(texel(Textures().strips[1], 1000, 30), (std::vector<uint8_t>{255, 255, 255, 200}));
    EXPECT_EQ(texel(Textures().photos[1], 100, 100), (std::vector<uint8_t>{0, 0, 0, 255})) << "slot 2 as it was";
    EXPECT_EQ(texel(Textures().strips[0], 1000, 30)[3], 0) << "strip 1 as it was";
}

TEST_F(Drawing, ScreenQuadIsNeverHiddenByDepthLeftBefore) {
    uint32_t texture = SolidTexture(4, 4, 0, 0, 180, 255);
    // With the depth at 0 and GL_LESS no fragment can be nearer, so the quad appears only if
    // DrawBackground clears the depth or does without the test. The clear value goes back to 1
    // before the call so that such a clear means the far end.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);  // as near as depth gets
    glClearDepth(1.0);
    DrawBackground(texture);
    EXPECT_EQ(At(400, 300)[2], 180);
    EXPECT_EQ(At(0, 0)[2], 180);
}

}  // namespace
#endif

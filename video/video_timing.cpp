// The video's lengths, picture times and fade (see video.h): rules without
// input or output, which the page's video (webvideo/) compiles too, so that
// both videos of a greeting are cut and faded alike.
#include <algorithm>
#include <cmath>

#include <cstring>

#include "assets/assets.h"  // kStripWidth, kStripHeight, kStripCount: the strip pictures' layout
#include "scene/scene.h"    // the strips' base offsets and clock
#include "video/video.h"

// Constants ------------------------------------------------------------------------
// The scene's strip clock (scene/frame.cpp; video_test holds these to it): a
// strip moves one pixel per 3 ms of strip time, which starts 3000 ms after the
// video's first picture, and the strips start again past position 43650.
enum : int64_t { kStripMsPerPixel = 3, kStripLeadMs = 3000, kStripCycleEndPosition = 43650 };
enum : int { kScreenMiddle = 400 };

// Helpers --------------------------------------------------------------------------
// The first and last column of a strip picture with coverage; false when it has none.
static bool LetteredColumns(const uint8_t* pixels, int* first, int* last) {
    *first = kStripWidth;
    *last = -1;
    for (int row = 0; row < kStripHeight; row++) {
        const uint8_t* line = pixels + size_t(row) * kStripWidth * 4;
        for (int column = 0; column < kStripWidth; column++) {
            if (line[column * 4 + 3] == 0) continue;
            *first = std::min(*first, column);
            *last = std::max(*last, column);
        }
    }
    return *last >= 0;
}

// Whether two strips' lettering is the same, wherever it lies in each.
static bool SameLettering(const uint8_t* a, int aFirst, const uint8_t* b, int bFirst, int width) {
    for (int row = 0; row < kStripHeight; row++) {
        const uint8_t* aRow = a + (size_t(row) * kStripWidth + size_t(aFirst)) * 4;
        const uint8_t* bRow = b + (size_t(row) * kStripWidth + size_t(bFirst)) * 4;
        for (int column = 0; column < width; column++)
            if (aRow[column * 4 + 3] != bRow[column * 4 + 3]) return false;
    }
    return true;
}

// Public functions -----------------------------------------------------------------
int64_t VideoSoundFrames(double seconds, int64_t songEndFrame, int64_t linesShownMs) {
    if (seconds > 0.0) return std::max<int64_t>(1, std::llround(seconds * double(kVideoSoundRate)));
    const int64_t longest = int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000;
    const int64_t shortest = int64_t(kVideoShortestNaturalMs) * kVideoSoundRate / 1000;
    const int64_t lines = std::max<int64_t>(0, linesShownMs) * kVideoSoundRate / 1000;
    const int64_t natural = songEndFrame < 0 ? longest : songEndFrame;
    return std::min(std::max({natural, shortest, lines}), longest);
}

int64_t VideoLinesShownMs(const uint8_t* const strips[10]) {
    int first[kStripCount], last[kStripCount];
    int64_t shownMs = 0;
    for (int slot = 0; slot < kStripCount; slot++) {
        if (!strips[slot] || !LetteredColumns(strips[slot], &first[slot], &last[slot])) {
            last[slot] = -1;
            continue;
        }
        const int width = last[slot] - first[slot] + 1;
        bool repeated = false;
        for (int earlier = 0; earlier < slot && !repeated; earlier++)
            repeated = last[earlier] >= 0 && last[earlier] - first[earlier] + 1 == width &&
                       SameLettering(strips[slot], first[slot], strips[earlier], first[earlier], width);
        if (repeated) continue;
        const int64_t position =
            std::min<int64_t>(StripBaseOffset(slot + 1) + last[slot] - kScreenMiddle, kStripCycleEndPosition);
        shownMs = std::max(shownMs, kStripLeadMs + position * kStripMsPerPixel + kVideoFadeMs);
    }
    return shownMs;
}

int64_t VideoFrameCount(int64_t soundFrames, int fps) {
    return (soundFrames * fps + kVideoSoundRate - 1) / kVideoSoundRate;
}

uint32_t VideoFrameMilliseconds(int64_t frame, int fps) {
    return uint32_t(frame * 1000 / fps);
}

void FadeSoundFrames(int16_t* frames, int64_t count, int64_t firstFrame, int64_t totalFrames) {
    const double totalSeconds = double(totalFrames) / double(kVideoSoundRate);
    const int64_t fadeFrom =
        totalFrames - std::min<int64_t>(totalFrames, int64_t(kVideoFadeMs) * kVideoSoundRate / 1000);
    for (int64_t i = std::max<int64_t>(0, fadeFrom - firstFrame); i < count; i++) {
        const double gain = VideoFadeGain(double(firstFrame + i) / double(kVideoSoundRate), totalSeconds);
        for (int channel = 0; channel < 2; channel++) {
            int16_t& value = frames[size_t(i) * 2 + size_t(channel)];
            value = int16_t(std::lrint(double(value) * gain));
        }
    }
}

double VideoFadeGain(double t, double totalSeconds) {
    const double fade = std::min(double(kVideoFadeMs) / 1000.0, totalSeconds);
    if (fade <= 0.0) return 0.0;
    return std::clamp((totalSeconds - t) / fade, 0.0, 1.0);
}

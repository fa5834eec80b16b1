// The video's lengths, picture times and fade (see video.h): rules without
// input or output, which the page's video (webvideo/) compiles too, so that
// both videos of a greeting are cut and faded alike.
#include <algorithm>
#include <cmath>

#include "video/video.h"

// Turns a requested or natural length into a count of sound frames, from which the picture count
// and the fade then follow. A positive request wins over the song's end, and a negative end counts
// as the longest natural length. Samples are faded in place by a gain that depends only on time.
int64_t VideoSoundFrames(double seconds, int64_t songEndFrame) {
    if (seconds > 0.0) return std::max<int64_t>(1, std::llround(seconds * double(kVideoSoundRate)));
    const int64_t longest = int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000;
    const int64_t shortest = int64_t(kVideoShortestNaturalMs) * kVideoSoundRate / 1000;
    const int64_t natural = songEndFrame < 0 ? longest : std::min(songEndFrame, longest);
    return std::max(natural, shortest);
}

// Rounds up so the pictures cover the whole sound: at 48000 Hz and 30 fps, 1600 sound frames need
// one picture, 1601 need two.
int64_t VideoFrameCount(int64_t soundFrames, int fps) {
    return (soundFrames * fps + kVideoSoundRate - 1) / kVideoSoundRate;
}

// Multiplying before dividing keeps truncation from adding up: at 30 fps, pictures 1, 2 and 3 fall
// at 33, 66 and 100 ms.
uint32_t VideoFrameMilliseconds(int64_t frame, int fps) {
    return uint32_t(frame * 1000 / fps);
}

void FadeSoundFrames(int16_t* frames, int64_t count, int64_t firstFrame, int64_t totalFrames) {
    const double totalSeconds = double(totalFrames) / double(kVideoSoundRate);
    const int64_t fadeFrom =
        totalFrames - std::min<int64_t>(totalFrames, int64_t(kVideoFadeMs) * kVideoSoundRate / 1000);
    // firstFrame places this block in the whole sound, so successive blocks continue one fade;
    // frames before fadeFrom stay untouched.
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
    // A zero length would otherwise divide by zero below.
    if (fade <= 0.0) return 0.0;
    return std::clamp((totalSeconds - t) / fade, 0.0, 1.0);
}

// frame-bench: the scene's start-up and frame times on this machine's OpenGL
// (run by bench_frame, which gives it an X server). It prepares the scene as
// the start-up does (window and context, decoders, sprite, field, textures;
// no question box, loading bar or music), then runs the frame loop's frames.
// Reports the time from launch to the first scene frame on the screen, the
// mean and worst frame time over the measured frames, and how many C++
// allocations the frames made (none expected).
// With --music it also starts the embedded tune as the start-up does, on the
// platform's audio device (the wrapper picks one that advances in real time),
// so the mixing thread runs beside the frames as in the demo; it then reports
// the mixer's smallest refill lead too.
#include <algorithm>
#include <atomic>
#include <chrono>  // steady and system clocks for the measurements
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "assets/assets.h"
#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"  // SmallestRefillLead, CurrentMixPath
#include "music/music.h"  // StartMusic
#include "music/music_internal.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/scene.h"

// Constants -----------------------------------------------------------------------
static const int kWarmUpFrames = 20;
static const int kMeasuredFrames = 400;
static const int kMusicRound = 20;  // --music: frames with, then without music, in turn

// State ---------------------------------------------------------------------------
static std::atomic<long> allocations{0};

// Helpers -------------------------------------------------------------------------
void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* block = malloc(size ? size : 1);
    if (!block) abort();
    return block;
}
// Not inlined: GCC would otherwise pair the malloc above with a free it
// inlines elsewhere and warn about a mismatch that is not one.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    free(block);
}
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    free(block);
}

static intptr_t BenchWindowProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefaultWindowProcedure(message, wParam, lParam);
}

static double MillisecondsBetween(std::chrono::steady_clock::time_point from,
                                  std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Milliseconds since the launch the wrapper noted (WOBIX_LAUNCH_NS, wall
// clock in ns), or since main when it did not.
static double SinceLaunch(std::chrono::steady_clock::time_point mainEntry) {
    const char* launch = getenv("WOBIX_LAUNCH_NS");
    if (!launch) return MillisecondsBetween(mainEntry, std::chrono::steady_clock::now());
    long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return (double)(now - atoll(launch)) / 1e6;
}

// Public functions ----------------------------------------------------------------
int main(int argc, char** argv) {
    std::chrono::steady_clock::time_point mainEntry = std::chrono::steady_clock::now();
    bool music = argc == 2 && std::strcmp(argv[1], "--music") == 0;
    if (argc > 2 || (argc == 2 && !music)) {
        fprintf(stderr, "usage: frame-bench [--music]\n");
        return 2;
    }
    if (!StartPlatform()) {
        fprintf(stderr, "frame-bench: %s\n", PlatformFailure());
        return 1;
    }
    if (!RegisterWindowClass("wobix", BenchWindowProcedure) || !CreateMainWindow("wobix frame bench", false) ||
        !CreateGlContext(32, 32)) {
        fprintf(stderr, "frame-bench: no window or OpenGL context\n");
        return 1;
    }
    SetInitialGlState();
    std::chrono::steady_clock::time_point decodeStart = std::chrono::steady_clock::now();
    if (!PrepareScenePictures()) {
        fprintf(stderr, "frame-bench: %s\n", AssetFailure());
        return 1;
    }
    std::chrono::steady_clock::time_point textureStart = std::chrono::steady_clock::now();
    CreateSceneTextures();
    glFinish();
    std::chrono::steady_clock::time_point texturesDone = std::chrono::steady_clock::now();
    if (music && !StartMusic(102)) {
        fprintf(stderr, "frame-bench: the music did not start (no audio device?)\n");
        return 1;
    }
    std::chrono::steady_clock::time_point musicStarted = std::chrono::steady_clock::now();

    FrameClocks clocks;
    StartFrameClocks(&clocks, ClockMilliseconds());
    RunOneFrame(&clocks);
    glFinish();
    double startUp = SinceLaunch(mainEntry);

    for (int frame = 0; frame < kWarmUpFrames; frame++) RunOneFrame(&clocks);
    std::vector<double> times;
    std::vector<double> silentTimes;  // --music: the frames drawn while the music was stopped
    times.reserve(kMeasuredFrames);
    silentTimes.reserve(kMeasuredFrames);
    long allocationsBefore = allocations.load();
    long musicAllocations = 0;
    int32_t smallestLead = kRingBlocks;
    std::chrono::steady_clock::time_point previous = std::chrono::steady_clock::now();
    // --music: half the frames with music, half without, so the run lasts
    // as long as the bare one.
    const int framesWithMusic = music ? kMeasuredFrames / 2 : kMeasuredFrames;
    for (int frame = 0; frame < framesWithMusic; frame++) {
        RunOneFrame(&clocks);
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        times.push_back(MillisecondsBetween(previous, now));
        previous = now;
        if (music && frame % kMusicRound == kMusicRound - 1) {
            // Frames without music, interleaved with those with it, so a
            // change in the machine's load touches both alike.
            long before = allocations.load();
            smallestLead = std::min(smallestLead, SmallestRefillLead());
            if (!FreeSong(CurrentSong())) break;
            for (int quiet = 0; quiet < kMusicRound; quiet++) {
                std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
                RunOneFrame(&clocks);
                silentTimes.push_back(MillisecondsBetween(start, std::chrono::steady_clock::now()));
            }
            if (frame + 1 < framesWithMusic && !StartMusic(102)) break;
            musicAllocations += allocations.load() - before;
            previous = std::chrono::steady_clock::now();
        }
    }
    long frameAllocations = allocations.load() - allocationsBefore - musicAllocations;
    double total = 0;
    for (double time : times) total += time;
    double mean = total / (double)times.size();
    double worst = *std::max_element(times.begin(), times.end());
    std::sort(times.begin(), times.end());
    printf("renderer           %s\n", (const char*)glGetString(GL_RENDERER));
    printf("start-up           %.1f ms from launch to the first scene frame\n", startUp);
    printf("  decoding         %.1f ms (background, photos, sprite texture, strips, field)\n",
           MillisecondsBetween(decodeStart, textureStart));
    printf("  17 textures      %.1f ms (gluBuild2DMipmaps)\n", MillisecondsBetween(textureStart, texturesDone));
    if (music)
        printf("  music start      %.1f ms (load, mix the 2 s ring on the %s path)\n",
               MillisecondsBetween(texturesDone, musicStarted), MixPathName(CurrentMixPath()));
    printf("frame time         mean %.2f ms (%.1f fps), median %.2f ms, worst %.2f ms over %d frames at 800 x 600\n",
           mean, 1000.0 / mean, times[times.size() / 2], worst, int(times.size()));
    printf("allocations        %ld by the frame loop's code in %d frames\n", frameAllocations, kMeasuredFrames);
    if (music) {
        printf("refill lead        %d blocks at the least (99: the mixer always kept up)\n", smallestLead);
        double silentTotal = 0;
        for (double time : silentTimes) silentTotal += time;
        double silentMean = silentTimes.empty() ? 0.0 : silentTotal / (double)silentTimes.size();
        std::vector<double> musicTimes = times;  // sorted above
        std::sort(silentTimes.begin(), silentTimes.end());
        double musicMedian = musicTimes[musicTimes.size() / 2];
        double silentMedian = silentTimes.empty() ? 0.0 : silentTimes[silentTimes.size() / 2];
        printf(
            "with music         %.1f fps against %.1f fps without (interleaved rounds of %d frames): %.1f %%; "
            "medians %.1f %%\n",
            1000.0 / mean, 1000.0 / silentMean, kMusicRound, 100.0 * silentMean / mean,
            100.0 * silentMedian / musicMedian);
    }
    return 0;
}

// The soak variant of the demo (wobix_soak, built by tests/hardening.cmake and
// run by scripts/soak): the demo's own sources and libraries, plus this file,
// which reports the mixing thread's refill margin without changing what the
// demo does. The link wraps two calls the application shell makes:
//   StartMusic  runs as always; once it has started playback, a reporter
//               thread writes the smallest refill lead every second;
//   EndProcess  writes the final line, then ends the process as always (the
//               shell ends with _exit, so no atexit handler would run).
// Lines go to the file named by WOBIX_SOAK_REPORT (stderr without it):
//   lead <seconds since the music started> <smallest lead in blocks>
//   final <seconds> <smallest lead in blocks>
// A lead of 0 or less means the device caught up with the mixer (an underrun).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "mixer/mixer.h"
#include "mixer/mixer_internal.h"  // SmallestRefillLead

// The wrapped originals, under the names the linker's --wrap gives them
// (StartMusic(uint16_t) and EndProcess(int), mangled).
extern "C" bool __real__Z10StartMusict(uint16_t id);
extern "C" [[noreturn]] void __real__Z10EndProcessi(int exitCode);

// State ----------------------------------------------------------------------

static std::FILE* report = nullptr;
static std::atomic<bool> playing{false};
static std::chrono::steady_clock::time_point musicStart;

// Helpers --------------------------------------------------------------------

static double SecondsPlaying() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - musicStart).count();
}

static void WriteLine(const char* label) {
    std::fprintf(report, "%s %.1f %d\n", label, SecondsPlaying(), int(SmallestRefillLead()));
    std::fflush(report);
}

static void Reporter() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        WriteLine("lead");
    }
}

// Public functions -----------------------------------------------------------

extern "C" bool __wrap__Z10StartMusict(uint16_t id) {
    const bool started = __real__Z10StartMusict(id);
    const char* path = std::getenv("WOBIX_SOAK_REPORT");
    report = path ? std::fopen(path, "w") : nullptr;
    if (!report) report = stderr;
    if (!started) {
        std::fprintf(report, "no-music\n");
        std::fflush(report);
        return started;
    }
    musicStart = std::chrono::steady_clock::now();
    playing.store(true);
    std::thread(Reporter).detach();
    return started;
}

extern "C" void __wrap__Z10EndProcessi(int exitCode) {
    if (playing.load()) WriteLine("final");
    __real__Z10EndProcessi(exitCode);
}

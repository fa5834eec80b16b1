// bench_library: the C API's render speed in process, on the modules of the
// render race (bench-modules writes them) and the embedded tune: 120 s at
// 22050 Hz of each (a module loops on where it ends sooner), in calls of 4096
// frames, as frames per second of CPU time, next to `wobix-xm render` of the
// same span (a whole process: start, load, mix, write). Then two players at
// once on two threads against one alone, in wall-clock time (goal: at most
// 1.2 times as long). Best of RUNS (default 3) each.
#include <sys/resource.h>  // getrusage: the tool's CPU time
#include <sys/wait.h>
#include <time.h>    // clock_gettime: this process's and threads' CPU time
#include <unistd.h>  // mkdtemp

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lib/wobix.h"

namespace {

const int32_t kRate = 22050;
const size_t kSeconds = 120;
const size_t kPiece = 4096;
const char* const kModules[] = {"busy16-pingpong-panning", "busy24-vibrato", "busy32-pingpong-slides",
                                "chip8-forward",           "chip8-pingpong", "dense32-sustain",
                                "short14-cheap",           "sparse8-oneshot"};

double Seconds(clockid_t clock) {
    timespec now = {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Renders kSeconds of the module (looping on) in calls of kPiece frames; the
// frames rendered, 0 when it does not open.
size_t RenderOnce(const std::vector<uint8_t>& module) {
    wobix_player* player = wobix_open(module.data(), module.size(), kRate, nullptr, 0);
    if (!player) return 0;
    wobix_set_repeat(player, -1);
    std::vector<int16_t> frames(kPiece * 2);
    size_t done = 0;
    const size_t total = kSeconds * size_t(kRate);
    while (done < total) {
        const size_t n = wobix_render_s16(player, frames.data(), std::min(kPiece, total - done));
        if (n == 0) break;
        done += n;
    }
    wobix_close(player);
    return done;
}

// CPU seconds of the calling thread for one RenderOnce (the best of runs).
double BestThreadCpu(const std::vector<uint8_t>& module, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
        RenderOnce(module);
        best = std::min(best, Seconds(CLOCK_THREAD_CPUTIME_ID) - start);
    }
    return best;
}

// CPU seconds (user + sys) of one `wobix-xm render` of the same span.
double ToolCpu(const std::string& tool, const std::string& module, const std::string& out, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        rusage before = {}, after = {};
        getrusage(RUSAGE_CHILDREN, &before);
        const std::string command = "'" + tool + "' render '" + module + "' -o '" + out + "' --force --rate 22050 " +
                                    "--seconds " + std::to_string(kSeconds) + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return -1.0;
        getrusage(RUSAGE_CHILDREN, &after);
        const double user = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                            double(after.ru_utime.tv_usec - before.ru_utime.tv_usec) * 1e-6;
        const double sys = double(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                           double(after.ru_stime.tv_usec - before.ru_stime.tv_usec) * 1e-6;
        best = std::min(best, user + sys);
    }
    return best;
}

// Wall-clock seconds of `count` players rendering the module at once, each
// on its own thread (the best of runs).
double BestWall(const std::vector<uint8_t>& module, int count, int runs) {
    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        const double start = Seconds(CLOCK_MONOTONIC);
        std::vector<std::thread> threads;
        for (int t = 0; t < count; t++) threads.emplace_back([&module] { RenderOnce(module); });
        for (std::thread& thread : threads) thread.join();
        best = std::min(best, Seconds(CLOCK_MONOTONIC) - start);
    }
    return best;
}

}  // namespace

int main() {
    const char* runsText = std::getenv("RUNS");
    const int runs = std::max(1, runsText ? std::atoi(runsText) : 3);
    char folder[] = "/tmp/wobix-bench-library-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("bench_library: a temporary folder");
        return 1;
    }
    const std::string dir = folder;
    const std::string tool = WOBIX_BINARY_DIR "/wobix-xm";
    if (std::system(("'" WOBIX_BINARY_DIR "/bench/bench-modules' '" + dir + "' >/dev/null").c_str()) != 0) {
        std::fputs("bench_library: bench-modules did not write the modules\n", stderr);
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> modules;
    for (const char* name : kModules) modules.push_back({name, dir + "/" + name + ".xm"});
    modules.push_back({"102", WOBIX_SOURCE_DIR "/data/102.xm"});

    std::printf("%-26s %14s %14s %8s\n", "module (120 s, 22050 Hz)", "library f/cpu-s", "wobix-xm f/cpu-s", "ratio");
    double libraryTotal = 0.0, toolTotal = 0.0;
    bool everyFaster = true;
    for (const auto& [name, path] : modules) {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const double frames = double(kSeconds) * kRate;
        const double library = BestThreadCpu(bytes, runs);
        const double ofTool = ToolCpu(tool, path, dir + "/out.wav", runs);
        libraryTotal += library;
        toolTotal += ofTool;
        everyFaster = everyFaster && library <= ofTool;
        std::printf("%-26s %14.0f %14.0f %7.2fx\n", name.c_str(), frames / library, frames / ofTool, ofTool / library);
    }
    std::printf("library render: %.3f s of CPU in all, wobix-xm render %.3f s (%.2fx); %s\n", libraryTotal, toolTotal,
                toolTotal / libraryTotal,
                everyFaster ? "at least as fast on every module (goal met)" : "slower on some module (goal missed)");

    const std::vector<uint8_t> dense = ReadBytes(dir + "/dense32-sustain.xm");
    const double one = BestWall(dense, 1, runs);
    const double two = BestWall(dense, 2, runs);
    std::printf("two players on two threads at once: %.3f s, one alone: %.3f s: %.2fx as long (goal at most 1.2x: %s)\n",
                two, one, two / one, two / one <= 1.2 ? "met" : "missed");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}

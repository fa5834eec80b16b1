// The natural end of a song: see song_end.h.
#include "tools/wobix-xm/song_end.h"

#include <atomic>
#include <bitset>
#include <mutex>  // the row log is read by the display while the mixer appends

// Constants ------------------------------------------------------------------

enum : int32_t { kOrders = 256, kRows = 256, kLogRows = 4096 };

// State ----------------------------------------------------------------------

struct RowStart {
    int64_t frame;
    int32_t order;
    int32_t row;
};

// Written by the watcher (where MixBlock runs); endFrame and the log are read
// by other threads.
static struct {
    SongCallback engineTick;
    int64_t maxFrames;
    int64_t tickFrame;  // first frame of the tick about to run
    bool started;       // a row has been played
    bool loopJump;      // the last row asked for a pattern-loop jump
    bool wrapped;       // the last row ended the order list
    std::bitset<kOrders * kRows> played;
    std::atomic<int64_t> endFrame{-1};
    std::atomic<bool> gaveUp;
    std::mutex logLock;
    RowStart log[kLogRows];
    int64_t logCount;
} watch;

// Helpers --------------------------------------------------------------------

static void End(int64_t frame) {
    if (watch.endFrame.load() < 0) watch.endFrame.store(frame);
}

static void WatchTick(Song* song) {
    const bool rowStart = song->tick == 0;
    const int32_t order = song->nextOrder >= 0 ? song->nextOrder : song->orderPosition;
    const int32_t row = song->nextRow >= 0 ? song->nextRow : song->row;
    if (rowStart) {
        const bool inRange = order >= 0 && order < kOrders && row >= 0 && row < kRows;
        const bool seen = inRange && watch.played[size_t(order) * kRows + size_t(row)];
        if (watch.started && !watch.loopJump && (watch.wrapped || seen)) End(watch.tickFrame);
        if (inRange) watch.played[size_t(order) * kRows + size_t(row)] = true;
        watch.started = true;
        std::lock_guard<std::mutex> lock(watch.logLock);
        watch.log[watch.logCount % kLogRows] = RowStart{watch.tickFrame, order, row};
        watch.logCount++;
    }
    watch.engineTick(song);
    if (rowStart) {
        // What the row pass decided for the next row.
        watch.loopJump = song->nextOrder < 0 && song->nextRow >= 0 && song->nextRow <= row;
        // The rows a pattern loop plays again are not a return: forget them.
        if (watch.loopJump && order >= 0 && order < kOrders)
            for (int32_t again = song->nextRow; again <= row && again < kRows; again++)
                watch.played[size_t(order) * kRows + size_t(again)] = false;
        watch.wrapped = song->nextOrder >= 0 && order >= song->songLength - 1 && song->nextOrder <= order;
    }
    watch.tickFrame += song->samplesPerTick > 0 ? song->samplesPerTick : 1;
    if (watch.endFrame.load() < 0 && watch.tickFrame >= watch.maxFrames) {
        watch.gaveUp.store(true);
        End(watch.maxFrames);
    }
}

// Public functions -----------------------------------------------------------

void WatchSongEnd(Song* song, int64_t maxFrames) {
    watch.engineTick = song->tickCallback;
    watch.maxFrames = maxFrames;
    watch.tickFrame = 0;
    watch.started = false;
    watch.loopJump = false;
    watch.wrapped = false;
    watch.played.reset();
    watch.endFrame.store(-1);
    watch.gaveUp.store(false);
    watch.logCount = 0;
    if (watch.engineTick) song->tickCallback = WatchTick;
}

int64_t SongEndFrame() {
    return watch.endFrame.load();
}
bool SongEndGaveUp() {
    return watch.gaveUp.load();
}

void RowAtFrame(int64_t frame, int32_t* order, int32_t* row) {
    *order = -1;
    *row = -1;
    std::lock_guard<std::mutex> lock(watch.logLock);
    int64_t first = watch.logCount > kLogRows ? watch.logCount - kLogRows : 0;
    for (int64_t i = watch.logCount - 1; i >= first; i--) {
        const RowStart& start = watch.log[i % kLogRows];
        if (start.frame <= frame) {
            *order = start.order;
            *row = start.row;
            return;
        }
    }
}

// The song-end watcher: see songrender.h.
#include <algorithm>
#include <atomic>
#include <bitset>
#include <mutex>  // the row log is read by the display while the mixer appends

#include "engine/engine.h"  // ChannelTable: each channel's volume for the meters
#include "mixer/mixer.h"    // MixVoices for the ticks before the start frame
#include "songrender/songrender.h"

// Constants ------------------------------------------------------------------

enum : int32_t { kOrders = 256, kRows = 256, kLogRows = 4096, kScratchFrames = 4096 };

// State ----------------------------------------------------------------------

struct RowStart {
    int64_t frame;
    RowView view;
};

// Written by the watcher (where MixBlock runs); endFrame, startFrame and the
// log are read by other threads.
static struct {
    SongCallback engineTick;
    int64_t maxFrames;
    int32_t repeatsLeft;
    SongStart start;
    bool startApplied;
    int64_t tickFrame;  // first frame of the tick about to run
    bool started;       // a row has been played
    bool loopJump;      // the last row asked for a pattern-loop jump
    bool wrapped;       // the last row ended the order list
    std::bitset<kOrders * kRows> played;
    std::atomic<int64_t> endFrame{-1};
    std::atomic<int64_t> startFrame{0};
    std::atomic<bool> gaveUp;
    std::mutex logLock;
    RowStart log[kLogRows];
    int64_t logCount;
    float scratch[2 * kScratchFrames];
} watch;

// Helpers --------------------------------------------------------------------

static void End(int64_t frame) {
    if (watch.endFrame.load() < 0) watch.endFrame.store(frame);
}

// A return to the start: the end, or one more pass when repeats are left.
static void Return(int64_t frame) {
    if (watch.repeatsLeft > 0) {
        watch.repeatsLeft--;
        watch.played.reset();
        return;
    }
    End(frame);
}

static void WatchOneTick(Song* song) {
    const bool rowStart = song->tick == 0;
    const int32_t order = song->nextOrder >= 0 ? song->nextOrder : song->orderPosition;
    const int32_t row = song->nextRow >= 0 ? song->nextRow : song->row;
    if (rowStart) {
        const bool inRange = order >= 0 && order < kOrders && row >= 0 && row < kRows;
        const bool seen = inRange && watch.played[size_t(order) * kRows + size_t(row)];
        if (watch.started && !watch.loopJump && (watch.wrapped || seen)) Return(watch.tickFrame);
        if (inRange) watch.played[size_t(order) * kRows + size_t(row)] = true;
        watch.started = true;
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
        RowStart entry = {watch.tickFrame, {order, row, {}}};
        const Channel* channels = ChannelTable();
        for (int32_t i = 0; i < song->channelCount && i < kMaxChannels; i++)
            entry.view.levels[i] = uint8_t(std::clamp(channels[i].volume, 0, 64));
        std::lock_guard<std::mutex> lock(watch.logLock);
        watch.log[watch.logCount % kLogRows] = entry;
        watch.logCount++;
    }
    watch.tickFrame += song->samplesPerTick > 0 ? song->samplesPerTick : 1;
    if (watch.endFrame.load() < 0 && watch.tickFrame >= watch.maxFrames) {
        watch.gaveUp.store(true);
        End(watch.maxFrames);
    }
}

static void WatchTick(Song* song) {
    if (!watch.startApplied) {
        watch.startApplied = true;
        if (watch.start.order >= 0 && watch.start.order < song->songLength) {
            song->nextOrder = watch.start.order;
            song->nextRow = std::max(0, watch.start.row);
        }
        // The ticks before the start frame, mixed into scratch space so the
        // voices stand where they would.
        while (watch.tickFrame < watch.start.frame && watch.endFrame.load() < 0) {
            WatchOneTick(song);
            int32_t frames = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
            while (frames > 0) {
                const int32_t n = std::min<int32_t>(frames, kScratchFrames);
                MixVoices(watch.scratch, n);
                frames -= n;
            }
        }
        watch.startFrame.store(watch.tickFrame);
    }
    WatchOneTick(song);
}

// Public functions -----------------------------------------------------------

void WatchSongEnd(Song* song, SongCallback engineTick, int64_t maxFrames, int32_t repeats, SongStart start) {
    watch.engineTick = engineTick;
    watch.maxFrames = maxFrames;
    watch.repeatsLeft = std::max(0, repeats);
    watch.start = start;
    watch.startApplied = false;
    watch.tickFrame = 0;
    watch.started = false;
    watch.loopJump = false;
    watch.wrapped = false;
    watch.played.reset();
    watch.endFrame.store(-1);
    watch.startFrame.store(0);
    watch.gaveUp.store(false);
    watch.logCount = 0;
    song->tickCallback = engineTick ? WatchTick : nullptr;
}

int64_t SongEndFrame() {
    return watch.endFrame.load();
}
bool SongEndGaveUp() {
    return watch.gaveUp.load();
}
int64_t StartFrame() {
    return watch.startFrame.load();
}

RowView RowAtFrame(int64_t frame) {
    std::lock_guard<std::mutex> lock(watch.logLock);
    int64_t first = watch.logCount > kLogRows ? watch.logCount - kLogRows : 0;
    for (int64_t i = watch.logCount - 1; i >= first; i--) {
        const RowStart& start = watch.log[i % kLogRows];
        if (start.frame <= frame) return start.view;
    }
    return RowView{-1, -1, {}};
}

int64_t RunToSongEnd(Song* song) {
    while (SongEndFrame() < 0) WatchOneTick(song);
    return SongEndFrame();
}

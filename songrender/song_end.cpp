// The song-end watcher: see songrender.h.
#include <algorithm>
#include <atomic>
#include <bitset>
#include <mutex>  // the row log is read by the display while the mixer appends
#include <new>    // std::nothrow: a watcher that cannot be made is a null one

#include "engine/engine.h"  // ChannelTable: each channel's volume for the meters
#include "mixer/mixer.h"    // MixVoices for the ticks before the start frame
#include "songrender/songrender.h"
#include "songrender/songrender_internal.h"

// Constants ------------------------------------------------------------------

enum : int32_t { kOrders = 256, kRows = 256, kLogRows = 4096, kScratchFrames = 4096 };

// State ----------------------------------------------------------------------

struct RowStart {
    int64_t frame;
    RowView view;
};

// Written by the watcher (where MixBlock runs); endFrame, startFrame and the
// log are read by other threads.
struct SongWatch {
    Engine* engine;  // whose channels the row log reads (null: the default)
    Mixer* mixer;    // whose voices the ticks before the start frame move
    SongCallback engineTick;
    void* engineUser;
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
};

// The default player's watcher.
static SongWatch defaultWatch;

// Helpers --------------------------------------------------------------------

static void End(SongWatch& watch, int64_t frame) {
    if (watch.endFrame.load() < 0) watch.endFrame.store(frame);
}

// A return to the start: the end, or one more pass when repeats are left.
static void Return(SongWatch& watch, int64_t frame) {
    if (watch.repeatsLeft > 0) {
        watch.repeatsLeft--;
        watch.played.reset();
        return;
    }
    End(watch, frame);
}

static void WatchOneTick(SongWatch& watch, Song* song) {
    const bool rowStart = song->tick == 0;
    const int32_t order = song->nextOrder >= 0 ? song->nextOrder : song->orderPosition;
    const int32_t row = song->nextRow >= 0 ? song->nextRow : song->row;
    if (rowStart) {
        const bool inRange = order >= 0 && order < kOrders && row >= 0 && row < kRows;
        const bool seen = inRange && watch.played[size_t(order) * kRows + size_t(row)];
        if (watch.started && !watch.loopJump && (watch.wrapped || seen)) Return(watch, watch.tickFrame);
        if (inRange) watch.played[size_t(order) * kRows + size_t(row)] = true;
        watch.started = true;
    }
    watch.engineTick(song, watch.engineUser);
    if (rowStart) {
        // What the row pass decided for the next row.
        watch.loopJump = song->nextOrder < 0 && song->nextRow >= 0 && song->nextRow <= row;
        // The rows a pattern loop plays again are not a return: forget them.
        if (watch.loopJump && order >= 0 && order < kOrders)
            for (int32_t again = song->nextRow; again <= row && again < kRows; again++)
                watch.played[size_t(order) * kRows + size_t(again)] = false;
        watch.wrapped = song->nextOrder >= 0 && order >= song->songLength - 1 && song->nextOrder <= order;
        RowStart entry = {watch.tickFrame, {order, row, {}}};
        const Channel* channels = ChannelTable(watch.engine ? watch.engine : DefaultEngine());
        for (int32_t i = 0; i < song->channelCount && i < kMaxChannels; i++)
            entry.view.levels[i] = uint8_t(std::clamp(channels[i].volume, 0, 64));
        std::lock_guard<std::mutex> lock(watch.logLock);
        watch.log[watch.logCount % kLogRows] = entry;
        watch.logCount++;
    }
    watch.tickFrame += song->samplesPerTick > 0 ? song->samplesPerTick : 1;
    if (watch.endFrame.load() < 0 && watch.tickFrame >= watch.maxFrames) {
        watch.gaveUp.store(true);
        End(watch, watch.maxFrames);
    }
}

static void WatchTick(Song* song, void* user) {
    SongWatch& watch = *static_cast<SongWatch*>(user);
    if (!watch.startApplied) {
        watch.startApplied = true;
        if (watch.start.order >= 0 && watch.start.order < song->songLength) {
            song->nextOrder = watch.start.order;
            song->nextRow = std::max(0, watch.start.row);
        }
        // The ticks before the start frame, mixed into scratch space so the
        // voices stand where they would.
        while (watch.tickFrame < watch.start.frame && watch.endFrame.load() < 0) {
            WatchOneTick(watch, song);
            int32_t frames = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
            while (frames > 0) {
                const int32_t n = std::min<int32_t>(frames, kScratchFrames);
                MixVoices(watch.mixer, watch.scratch, n);
                frames -= n;
            }
        }
        watch.startFrame.store(watch.tickFrame);
    }
    WatchOneTick(watch, song);
}

// Public functions -----------------------------------------------------------

SongWatch* MakeSongWatch(Engine* engine, Mixer* mixer) {
    SongWatch* watch = new (std::nothrow) SongWatch{};
    if (!watch) return nullptr;
    watch->engine = engine;
    watch->mixer = mixer;
    return watch;
}

void ReleaseSongWatch(SongWatch* watch) {
    if (watch != &defaultWatch) delete watch;
}

SongWatch* DefaultSongWatch() {
    if (!defaultWatch.mixer) defaultWatch.mixer = DefaultMixer();
    return &defaultWatch;
}

void WatchSongEnd(SongWatch* watchRecord, Song* song, SongCallback engineTick, void* engineUser, int64_t maxFrames,
                  int32_t repeats, SongStart start) {
    SongWatch& watch = *watchRecord;
    watch.engineTick = engineTick;
    watch.engineUser = engineUser;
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
    song->tickUser = engineTick ? &watch : engineUser;
}

void WatchSongEnd(Song* song, SongCallback engineTick, int64_t maxFrames, int32_t repeats, SongStart start) {
    WatchSongEnd(DefaultSongWatch(), song, engineTick, nullptr, maxFrames, repeats, start);
}

int64_t SongEndFrame(const SongWatch* watch) {
    return watch->endFrame.load();
}
bool SongEndGaveUp(const SongWatch* watch) {
    return watch->gaveUp.load();
}
int64_t StartFrame(const SongWatch* watch) {
    return watch->startFrame.load();
}
int64_t SongEndFrame() {
    return SongEndFrame(DefaultSongWatch());
}
bool SongEndGaveUp() {
    return SongEndGaveUp(DefaultSongWatch());
}
int64_t StartFrame() {
    return StartFrame(DefaultSongWatch());
}

RowView RowAtFrame(int64_t frame) {
    return RowAtFrame(DefaultSongWatch(), frame);
}

int64_t RunToSongEnd(Song* song) {
    return RunToSongEnd(DefaultSongWatch(), song);
}

RowView RowAtFrame(SongWatch* watchRecord, int64_t frame) {
    SongWatch& watch = *watchRecord;
    std::lock_guard<std::mutex> lock(watch.logLock);
    int64_t first = watch.logCount > kLogRows ? watch.logCount - kLogRows : 0;
    for (int64_t i = watch.logCount - 1; i >= first; i--) {
        const RowStart& start = watch.log[i % kLogRows];
        if (start.frame <= frame) return start.view;
    }
    return RowView{-1, -1, {}};
}

int64_t RunToSongEnd(SongWatch* watch, Song* song) {
    while (watch->endFrame.load() < 0) WatchOneTick(*watch, song);
    return watch->endFrame.load();
}

// Offline playback and the WAV header: see songrender.h.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"  // XmTick, the routine every Song plays with
#include "mixer/mixer.h"    // the offline device, the ring, MixBlock
#include "songrender/songrender.h"

// Helpers --------------------------------------------------------------------

static void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

// Public functions -----------------------------------------------------------

bool StartSongRender(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start) {
    UseAudioDevice(OfflineAudioDevice());
    if (!OpenOutput(rate)) return false;
    WatchSongEnd(song, XmTick, maxFrames, repeats, start);
    return StartPlayback(song);
}

int64_t FindSongEnd(Song* song, int32_t rate, int64_t maxFrames, int32_t repeats, SongStart start, bool* gaveUp) {
    int64_t end = -1;
    if (StartSongRender(song, rate, maxFrames, repeats, start)) {
        end = RunToSongEnd(song);
        StopPlayback(song);
    }
    song->tickCallback = XmTick;
    if (gaveUp) *gaveUp = end >= 0 && SongEndGaveUp();
    return end;
}

int64_t RenderSong(SongSpan span, SongOutput output) {
    const int32_t blockFrames = BlockFrames();
    const int64_t ringFrames = RingFrames();
    int32_t takeBlock = WriteBlock();  // the oldest block: MixBlock refills it next
    int64_t played = 0;
    for (;;) {
        int64_t total = -1;
        if (span.fixedFrames > 0) {
            total = span.skipFrames + span.fixedFrames;
        } else if (SongEndFrame() >= 0) {
            total = std::max(SongEndFrame(), span.shortestFrames);
        }
        if (total >= 0 && played >= total) break;
        int64_t frames = blockFrames;
        if (total >= 0 && total - played < frames) frames = total - played;
        const int16_t* block = RingBuffer() + size_t(takeBlock) * size_t(blockFrames) * 2;
        // The part of the block at or after the skip.
        const int64_t skip = std::min<int64_t>(frames, std::max<int64_t>(0, span.skipFrames - played));
        if (frames > skip && !output.write(output.context, block + skip * 2, frames - skip)) break;
        played += frames;
        // Refills the block just taken, as the mixing thread does, unless
        // the frames it would mix (a ring ahead of the block) start at the
        // end or beyond: the ring already holds every frame still to go.
        if (total < 0 || played - frames + ringFrames < total) MixBlock();
        takeBlock = takeBlock + 1 == kRingBlocks ? 0 : takeBlock + 1;
        if (output.progress && !output.progress(output.context, played, total)) break;
    }
    return played;
}

void WavHeader(uint8_t header[kWavHeaderBytes], int32_t rate, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLittleEndian(header + 16, 16, 4);
    PutLittleEndian(header + 20, 1, 2);  // PCM
    PutLittleEndian(header + 22, 2, 2);  // stereo
    PutLittleEndian(header + 24, uint32_t(rate), 4);
    PutLittleEndian(header + 28, uint32_t(rate) * 4, 4);
    PutLittleEndian(header + 32, 4, 2);   // bytes per frame
    PutLittleEndian(header + 34, 16, 2);  // bits per sample
    std::memcpy(header + 36, "data", 4);
    PutLittleEndian(header + 40, dataBytes, 4);
}

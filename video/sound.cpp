// The video's sound: the greeting's tune rendered by our own player into a
// WAV file, then faded out at the end (see video.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "greeting/greeting_data.h"  // the tune's file name, ReadFileLimited
#include "mixer/mixer.h"             // CloseOutput
#include "module/song.h"
#include "songrender/songrender.h"  // LoadSongFromMemory, the pull render, the WAV header
#include "video/video_steps.h"

// State ----------------------------------------------------------------------
static struct {
    std::vector<uint8_t> tune;  // the module's bytes while the Song lives
} state;

// Helpers --------------------------------------------------------------------
// The WAV file the render writes into.
struct SoundFile {
    FILE* file;
    int64_t written;  // frames
    bool failed;
};

// One item is 4 bytes, a left and a right 16-bit sample, so fwrite's result compares directly with
// frameCount. A short write sets failed, which RenderSound checks before it uses the file's
// contents.
static bool WriteSound(void* context, const int16_t* frames, int64_t frameCount) {
    SoundFile* sound = static_cast<SoundFile*>(context);
    sound->failed = std::fwrite(frames, 4, size_t(frameCount), sound->file) != size_t(frameCount);
    sound->written += frameCount;
    return !sound->failed;
}

// Polls the flag that video.cpp's signal handler sets, so that Ctrl-C can end a long render early.
static bool KeepRendering(void*, int64_t, int64_t) {
    return !videoInterrupted;
}

// Public functions -----------------------------------------------------------
bool RenderSound(const VideoRequest& request, const std::string& wavPath, VideoSummary* summary, std::string* error) {
    const std::string tunePath = request.dataFolder + "/" + ResourceFileName(kResourceTune);
    if (!ReadFileLimited(tunePath, kTuneMaxBytes, &state.tune, error)) return false;
    Player* player = DefaultPlayer();
    LoadReport report = {};
    Song* song = LoadSongFromMemory(player, state.tune.data(), int64_t(state.tune.size()), &report);
    if (!song) {
        *error = "cannot load " + tunePath + ": " + report.failure;
        return false;
    }
    // Widened to 64 bits first: 180000 * 48000 is 8640000000, too large for 32 bits, before the
    // division brings it to 8640000 frames.
    const int64_t longest = int64_t(kVideoLongestNaturalMs) * kVideoSoundRate / 1000;
    // The natural length: at least one photo cycle (the song plays on).
    const int64_t fixed = request.seconds > 0.0 ? VideoSoundFrames(request.seconds, -1) : 0;
    const int64_t shortest = int64_t(kVideoShortestNaturalMs) * kVideoSoundRate / 1000;
    if (!StartPull(player, song, kVideoSoundRate, longest, 0, SongStart{-1, 0, 0}, SongSpan{0, fixed, shortest})) {
        ReleaseLoadedSong(player, song);
        CloseOutput(player->mixer);
        *error = "cannot start the tune (out of memory)";
        return false;
    }
    FILE* file = std::fopen(wavPath.c_str(), "w+b");
    if (!file) {
        // Saved at once, since the release calls below may change errno before the message is
        // built.
        const int openError = errno;
        ReleaseLoadedSong(player, song);
        CloseOutput(player->mixer);
        *error = "cannot write " + wavPath + ": " + VideoReason(openError);
        return false;
    }
    uint8_t header[kWavHeaderBytes];
    // A placeholder with length 0 that reserves the header's bytes; the true length is known only
    // after rendering, and the header is then written again.
    WavHeader(header, kVideoSoundRate, 0);
    SoundFile sound = {file, 0, std::fwrite(header, 1, sizeof header, file) != sizeof header};
    if (!sound.failed) RenderSong(player, SongOutput{&sound, WriteSound, KeepRendering});
    const int64_t written = sound.written;
    bool failed = sound.failed;
    // Only meaningful for the natural length: with --seconds the song's end doesn't decide where
    // the sound stops.
    summary->noEndFound = request.seconds <= 0.0 && SongEndGaveUp(player->watch);
    ReleaseLoadedSong(player, song);
    CloseOutput(player->mixer);

    // The fade: the last samples, read back, scaled and written again.
    const double totalSeconds = double(written) / double(kVideoSoundRate);
    // 2000 ms at 48000 Hz is 96000 frames; a shorter sound is faded over its whole length.
    const int64_t fadeFrames = std::min<int64_t>(written, int64_t(kVideoFadeMs) * kVideoSoundRate / 1000);
    std::vector<int16_t> tail(size_t(fadeFrames) * 2);
    // For 60 s, written is 2880000, so the fade starts at frame 2784000, which is 11136000 bytes
    // past the header.
    const long tailOffset = long(kWavHeaderBytes + (written - fadeFrames) * 4);
    // The fseek is also what C requires between writing and reading on one stream. After an
    // earlier failure or an interrupt the chain stops here and leaves the file alone.
    failed = failed || videoInterrupted || std::fseek(file, tailOffset, SEEK_SET) != 0 ||
             std::fread(tail.data(), 4, size_t(fadeFrames), file) != size_t(fadeFrames);
    if (!failed) {
        FadeSoundFrames(tail.data(), fadeFrames, written - fadeFrames, written);
        // The byte count fits the header's 32-bit field: even an hour is 172800000 frames, or
        // 691200000 bytes.
        WavHeader(header, kVideoSoundRate, uint32_t(written * 4));
        // The read moved the position to the end, so seek back to overwrite the same frames, then
        // to 0 for the final header.
        failed = std::fseek(file, tailOffset, SEEK_SET) != 0 ||
                 std::fwrite(tail.data(), 4, size_t(fadeFrames), file) != size_t(fadeFrames) ||
                 std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header;
    }
    const int writeError = errno;
    // fclose stands first so that it runs even when failed is already set; its own result counts
    // because buffered data may reach the disk only here.
    failed = std::fclose(file) != 0 || failed;
    // Tested before failed, because an interrupt also sets failed above, and errno would then give
    // a misleading reason.
    if (videoInterrupted) {
        *error = "interrupted";
        return false;
    }
    if (failed) {
        *error = "cannot write " + wavPath + ": " + VideoReason(writeError);
        return false;
    }
    // MakeVideo derives the number of pictures from soundFrames, so the picture's length follows
    // the frames really rendered, not the length asked for.
    summary->soundFrames = written;
    summary->seconds = totalSeconds;
    return true;
}

// The headless back end's audio device: a looping buffer whose play position
// the test advances; what it "plays" is captured for comparison.
#include <atomic>
#include <cstring>
#include <mutex>  // the capture is read by the test while a player thread appends

#include "platform/headless/headless.h"
#include "platform/platform.h"

// State ----------------------------------------------------------------------

// Open/play/reset/close and the settings: the test's (main) thread while no
// mixing thread runs. position: written by the player (release), read by the
// mixing thread (acquire). commits: the mixing thread (release), the player
// (acquire) before it reads the buffer.
static struct {
    bool failOpen;
    bool open;
    int32_t rate;
    const uint8_t* buffer;
    uint32_t bytes;
    int resets;
    std::atomic<uint64_t> position;
    std::atomic<uint64_t> commits;
    std::mutex captureLock;
    std::vector<uint8_t> captured;
    bool withoutThreads;  // HeadlessAudioUseThreads(false): the refill is ours to call
    AudioRefill refill;
    int refills;
} audio;

// Public functions: the platform contract ------------------------------------

bool AudioOpen(int32_t rate) {
    if (audio.failOpen) return false;
    audio.open = true;
    audio.rate = rate;
    return true;
}

void AudioPlayLoop(const int16_t* buffer, uint32_t bytes) {
    if (!audio.open) return;
    audio.buffer = reinterpret_cast<const uint8_t*>(buffer);
    audio.bytes = bytes;
    audio.position.store(0, std::memory_order_release);
}

uint64_t AudioPosition() {
    return audio.position.load(std::memory_order_acquire);
}

void AudioReset() {
    audio.resets++;
    audio.buffer = nullptr;
    audio.bytes = 0;
}

void AudioClose() {
    audio.open = false;
    audio.buffer = nullptr;
    audio.bytes = 0;
}

void AudioCommit() {
    audio.commits.fetch_add(1, std::memory_order_release);
}

bool PlatformHasThreads() {
    return !audio.withoutThreads;
}

void RegisterAudioRefill(AudioRefill refill) {
    audio.refill = refill;
}

// Public functions: test controls --------------------------------------------

void HeadlessAudioReset() {
    audio.failOpen = false;
    audio.open = false;
    audio.rate = 0;
    audio.buffer = nullptr;
    audio.bytes = 0;
    audio.resets = 0;
    audio.position.store(0);
    audio.commits.store(0);
    audio.withoutThreads = false;
    audio.refill = nullptr;
    audio.refills = 0;
    std::lock_guard<std::mutex> lock(audio.captureLock);
    audio.captured.clear();
}

void HeadlessAudioFailOpen(bool fail) {
    audio.failOpen = fail;
}

void HeadlessAudioAdvance(uint64_t bytes) {
    if (!audio.buffer || audio.bytes == 0) return;
    audio.commits.load(std::memory_order_acquire);  // the blocks written so far
    uint64_t position = audio.position.load(std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(audio.captureLock);
        for (uint64_t left = bytes; left > 0;) {
            uint32_t offset = uint32_t(position % audio.bytes);
            uint32_t run = uint32_t(left < audio.bytes - offset ? left : audio.bytes - offset);
            audio.captured.insert(audio.captured.end(), audio.buffer + offset, audio.buffer + offset + run);
            position += run;
            left -= run;
        }
    }
    audio.position.store(position, std::memory_order_release);
    if (audio.withoutThreads && audio.refill) {
        audio.refills++;
        audio.refill();
    }
}

void HeadlessAudioUseThreads(bool on) {
    audio.withoutThreads = !on;
}

int HeadlessAudioRefills() {
    return audio.refills;
}

std::vector<uint8_t> HeadlessAudioCaptured() {
    std::lock_guard<std::mutex> lock(audio.captureLock);
    return audio.captured;
}

bool HeadlessAudioOpen() {
    return audio.open;
}
int32_t HeadlessAudioRate() {
    return audio.rate;
}
bool HeadlessAudioPlaying() {
    return audio.buffer != nullptr;
}
uint32_t HeadlessAudioBufferBytes() {
    return audio.bytes;
}
int HeadlessAudioResets() {
    return audio.resets;
}
uint64_t HeadlessAudioCommits() {
    return audio.commits.load(std::memory_order_acquire);
}

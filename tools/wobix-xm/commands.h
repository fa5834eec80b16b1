// wobix-xm commands: the options every command shares (parsed in main.cpp
// with CLI11), the commands themselves, and the helpers they share.
//
// Exit codes: 0 done; 1 a file could not be read, loaded or written (one
// line on stderr per problem); 2 a mistake on the command line (it names
// itself). Each command takes one or more module files and goes through them
// in order; a file that fails does not stop the others.
//
// Loading (LoadModuleFile): a regular file is read through a stream over the
// file itself, so the reader decides from the first bytes whether it is a
// module and reads no more than the headers declare; anything else (a device,
// a pipe) is refused unless its first 17 bytes are the XM signature.
//
// The pure helpers below (lists of channels, start positions, keys, the
// status line, output names) are unit-tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"  // BaseName
#include "module/song.h"

// Everything the command line can say, with its defaults.
struct PlayerOptions {
    std::vector<std::string> files;
    std::string output;     // render: "" each file's own name, "-" standard output
    int32_t rate = 44100;   // play: 22050 unless given
    double seconds = 0.0;   // 0: the natural length
    double seek = 0.0;      // seconds into the song
    std::string start;      // "ORDER[:ROW]", "" from the start
    int32_t repeat = 0;     // more passes after the first
    double gainDb = 0.0;    // decibels
    double stereo = 100.0;  // percent: 0 mono, 100 as mixed, 200 wider
    std::string mute;       // channel list, 1-based
    std::string solo;       // channel list, 1-based
    bool force = false;     // render: replace an existing output
    bool loop = false;      // play: start over at the end
};

int RunInfo(const PlayerOptions& options);
int RunRender(const PlayerOptions& options);
int RunPlay(const PlayerOptions& options);

// Loads a module file; null with "cannot read FILE: reason" or "cannot load
// FILE: reason" in *error. *warning gets "FILE is cut short in pattern 5; the
// rest plays silent" when the file was cut, "" otherwise. Release with ReleaseLoadedSong(DefaultPlayer(), song).
Song* LoadModuleFile(const std::string& path, std::string* error, std::string* warning);

// Option values --------------------------------------------------------------------
// A list of 1-based channel numbers such as "1,3-5" (channels 1..kMaxChannels) as a mask
// (bit 0: channel 1); false with the reason in *error.
bool ParseChannelList(const std::string& text, uint32_t* mask, std::string* error);
// "ORDER" or "ORDER:ROW" (order positions and rows from 0, as info and the
// status line show them); false with the reason in *error.
bool ParseStartPosition(const std::string& text, int32_t* order, int32_t* row, std::string* error);
// Checks every value and turns them into what the mixer and engine take:
// the channels to silence, the gain as a factor, the stereo width as a factor.
struct SoundSettings {
    uint32_t mutedChannels;
    float gain;
    float width;
    int32_t startOrder;  // -1: from the start
    int32_t startRow;
};
bool ResolveSoundSettings(const PlayerOptions& options, SoundSettings* settings, std::string* error);
// Seconds as "m:ss.t".
std::string FormatTime(double seconds);

// Output names ---------------------------------------------------------------------
// The file name of path with its extension (if any) replaced by extension.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
enum OutputFormat { kFormatWav, kFormatFlac, kFormatOgg, kFormatUnknown };
OutputFormat FormatForPath(const std::string& path);

// play's keys and status line -----------------------------------------------------------
enum PlayKey {
    kKeyNone,
    kKeyPause,
    kKeyBack,           // left: 10 s back
    kKeyForward,        // right: 10 s on
    kKeyPreviousOrder,  // up
    kKeyNextOrder,      // down
    kKeyNextFile,
    kKeyPreviousFile,
    kKeyGainUp,
    kKeyGainDown,
    kKeyQuit,
};
// The key at the start of bytes (count of them, from a raw terminal); *used
// gets how many bytes it took (at least 1 when count > 0). Arrow keys are the
// escape sequences ESC [ A..D (or ESC O A..D); an unknown byte or sequence is
// kKeyNone.
PlayKey DecodeKey(const unsigned char* bytes, int32_t count, int32_t* used);
struct StatusView {
    std::string title;
    double elapsed;  // seconds
    double total;    // seconds; below 0 unknown
    int32_t order;
    int32_t row;
    int32_t channelCount;
    const uint8_t* levels;  // channelCount volumes 0..64
    uint32_t mutedChannels;
    bool paused;
    double gainDb;
};
// One terminal line of at most width characters: title, elapsed / total,
// order and row, one level character per channel ('-' for a muted one).
std::string StatusLine(const StatusView& view, int32_t width);

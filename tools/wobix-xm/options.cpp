// The pure helpers of wobix-xm: option values, output names, play's keys and
// status line (see commands.h).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/wobix-xm/commands.h"

// Constants ------------------------------------------------------------------

static const int32_t kChannelLimit = kMaxChannels;  // the module's limit
// Channel c is bit c - 1 of a uint32_t, so channel 32 takes the last bit; a higher limit would
// shift past the mask.
static_assert(kMaxChannels <= 32, "a channel mask holds 32 channels");
static const char kLevelMarks[] = " .:-=+*#%@";  // 10 steps of a channel's volume

// Helpers --------------------------------------------------------------------

// A whole number from low to high taking all of text.
static bool ParseWholeNumber(const std::string& text, long low, long high, long* value) {
    // Nine digits are at most 999999999, which fits even a 32-bit long, so strtol cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    // strtol would accept leading spaces and a sign; allowing digits only refuses " 3", "+3" and
    // "-3". On failure *value is left as it was.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    if (parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Public functions -----------------------------------------------------------

bool ParseChannelList(const std::string& text, uint32_t* mask, std::string* error) {
    *mask = 0;
    size_t at = 0;
    // The test is <= so that the empty item after a final comma is still looked at: "1," takes
    // "1", then finds "" at position 2 and fails. An empty text fails the same way.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        const size_t dash = item.find('-');
        long first = 0;
        long last = 0;
        // A single number sets last to first inside the condition; the assignment counts as true
        // because first is at least 1. In a range only the first dash splits, so "1-2-3" fails on
        // "2-3".
        const bool valid = dash == std::string::npos
                               ? ParseWholeNumber(item, 1, kChannelLimit, &first) && (last = first)
                               : ParseWholeNumber(item.substr(0, dash), 1, kChannelLimit, &first) &&
                                     ParseWholeNumber(item.substr(dash + 1), 1, kChannelLimit, &last);
        if (!valid || last < first) {
            *error =
                "\"" + text + "\" is not a list of channels 1 to " + std::to_string(kChannelLimit) + " such as 1,3-5";
            return false;
        }
        // "1,3-5" sets bit 0 and then bits 2 to 4, giving 0x1D. Repeated or overlapping channels
        // do no harm, since bits are only added. If a later item fails, *mask keeps the bits set
        // so far.
        for (long c = first; c <= last; c++) *mask |= 1u << (c - 1);
        at = comma + 1;
    }
    return true;
}

bool ParseStartPosition(const std::string& text, int32_t* order, int32_t* row, std::string* error) {
    const size_t colon = text.find(':');
    long parsedOrder = 0;
    long parsedRow = 0;
    // Without a colon, substr takes the whole text and the row stays 0. "12:32" gives order 12 and
    // row 32, while "12:" and ":5" fail on their empty half. The outputs are written only when
    // both halves are good.
    const bool valid = ParseWholeNumber(text.substr(0, colon), 0, kMaxOrders - 1, &parsedOrder) &&
                       (colon == std::string::npos || ParseWholeNumber(text.substr(colon + 1), 0, 255, &parsedRow));
    if (!valid) {
        *error = "\"" + text + "\" is not ORDER or ORDER:ROW (order 0 to 255, row 0 to 255)";
        return false;
    }
    *order = int32_t(parsedOrder);
    *row = int32_t(parsedRow);
    return true;
}

bool ResolveSoundSettings(const PlayerOptions& options, SoundSettings* settings, std::string* error) {
    uint32_t muted = 0;
    uint32_t solo = 0;
    if (!options.mute.empty() && !ParseChannelList(options.mute, &muted, error)) {
        *error = "--mute: " + *error;
        return false;
    }
    if (!options.solo.empty() && !ParseChannelList(options.solo, &solo, error)) {
        *error = "--solo: " + *error;
        return false;
    }
    // Solo silences every channel outside its list, and mute still applies within it: mute 1 with
    // solo 1-2 leaves only channel 2. The test for 0 matters because ~0 would silence everything
    // when no --solo is given.
    settings->mutedChannels = muted | (solo != 0 ? ~solo : 0u);
    settings->startOrder = -1;
    settings->startRow = 0;
    if (!options.start.empty() &&
        !ParseStartPosition(options.start, &settings->startOrder, &settings->startRow, error)) {
        *error = "--start: " + *error;
        return false;
    }
    // Decibels to an amplitude factor: 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
    settings->gain = float(std::pow(10.0, options.gainDb / 20.0));
    settings->width = float(options.stereo / 100.0);
    return true;
}

std::string FormatTime(double seconds) {
    // Written as a negated >= so that NaN, for which every comparison is false, becomes 0 as
    // negative times do.
    if (!(seconds >= 0.0)) seconds = 0.0;
    // Cut, not rounded, to tenths, then split in whole numbers so that 59.99 shows as 0:59.9 and
    // never as 0:60.0. 754.36 seconds are 7543 tenths: 12 minutes, 34 seconds, 3 tenths.
    const long long tenths = (long long)(seconds * 10.0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    // Where the file name starts within path. A dot before it belongs to a folder, so "a.b/song"
    // gets the extension added instead of being cut at "a".
    const size_t nameStart = path.size() - BaseName(path).size();
    const size_t dot = path.find_last_of('.');
    // A dot that starts the name (".xm") is not an extension.
    if (dot == std::string::npos || dot <= nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

OutputFormat FormatForPath(const std::string& path) {
    const std::string name = BaseName(path);
    const size_t dot = name.find_last_of('.');
    // A name whose only dot comes first, such as ".wav", has no extension, matching
    // ReplaceExtension.
    if (dot == std::string::npos || dot == 0) return kFormatUnknown;
    std::string extension = name.substr(dot + 1);
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "wav") return kFormatWav;
    if (extension == "flac") return kFormatFlac;
    if (extension == "ogg") return kFormatOgg;
    return kFormatUnknown;
}

PlayKey DecodeKey(const unsigned char* bytes, int32_t count, int32_t* used) {
    *used = count > 0 ? 1 : 0;
    if (count <= 0) return kKeyNone;
    switch (bytes[0]) {
        case ' ':
            return kKeyPause;
        case 'n':
        case 'N':
            return kKeyNextFile;
        case 'p':
        case 'P':
            return kKeyPreviousFile;
        case '+':
        case '=':
            return kKeyGainUp;
        case '-':
        case '_':
            return kKeyGainDown;
        case 'q':
        case 'Q':
        case 3:
            return kKeyQuit;  // 3: Ctrl-C when the terminal does not turn it into a signal
        // An escape may start an arrow key, so it leaves the switch for the sequence code below.
        case 27:
            break;
        default:
            return kKeyNone;
    }
    // Only the escape is consumed here, as *used is still 1; the bytes behind it remain for the
    // next call.
    if (count < 3 || (bytes[1] != '[' && bytes[1] != 'O')) return kKeyNone;  // a lone escape
    *used = 3;
    switch (bytes[2]) {
        case 'A':
            return kKeyPreviousOrder;
        case 'B':
            return kKeyNextOrder;
        case 'C':
            return kKeyForward;
        case 'D':
            return kKeyBack;
        default:
            break;
    }
    // Another sequence (a function key: ESC [ digits ~): skip it whole.
    int32_t end = 2;
    while (end < count && bytes[end] >= '0' && bytes[end] <= '9') end++;
    // For ESC [ 1 5 ~ the digits move end from 2 to 4 and the tilde makes it 5, so all five bytes
    // are taken. With no digits or tilde, the max below still takes three.
    if (end < count && bytes[end] == '~') end++;
    *used = std::max<int32_t>(3, end);
    if (*used > count) *used = count;
    return kKeyNone;
}

std::string StatusLine(const StatusView& view, int32_t width) {
    std::string time = FormatTime(view.elapsed) + " / " + (view.total >= 0.0 ? FormatTime(view.total) : "?");
    char position[48];
    std::snprintf(position, sizeof position, "  order %3d row %3d", view.order, view.row);
    std::string meters = "  ";
    // The second limit keeps the shift below inside the 32-bit mask, whatever channelCount says.
    for (int32_t i = 0; i < view.channelCount && i < kChannelLimit; i++) {
        if ((view.mutedChannels >> i) & 1u) {
            meters += '-';
            continue;
        }
        // Without levels each channel that is not muted shows as silent. The clamp keeps the index
        // below within kLevelMarks.
        const int32_t level = view.levels ? std::clamp<int32_t>(view.levels[i], 0, 64) : 0;
        // Maps 0..64 to marks 0..9: 7 is still blank, 8 gives '.', 32 gives '=' and only 64
        // reaches '@'.
        meters += kLevelMarks[level * 9 / 64];
    }
    std::string state;
    if (view.paused) state += "  [paused]";
    if (view.gainDb != 0.0) {
        char gain[32];
        std::snprintf(gain, sizeof gain, "  %+.0f dB", view.gainDb);
        state += gain;
    }
    std::string fixed = time + position + state + meters;
    // The title takes what is left; at least a little of it when there is room.
    int32_t room = width - int32_t(fixed.size()) - 2;
    std::string title = view.title;
    // With width 80 and 60 characters of fixed text, room is 18: a 30-character title becomes 15
    // characters and "...", and the two spaces fill the line. With room for three or fewer a title
    // that does not fit is dropped.
    if (room < int32_t(title.size())) title = room > 3 ? title.substr(0, size_t(room - 3)) + "..." : "";
    std::string line = title.empty() ? fixed : title + "  " + fixed;
    // Reached when the fixed part alone is too wide. The cut is from the right, so the channel
    // meters go first; a width of zero or less gives an empty line.
    if (int32_t(line.size()) > width) line.resize(size_t(std::max(0, width)));
    return line;
}

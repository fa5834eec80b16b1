// The greeting's rules for the maker page, compiled to WebAssembly: the same
// C++ make-greeting uses (strip rooms and their repeat, photo slots and their
// shapes, the title rule, the TGA layouts, the demo's own module loader),
// exported to the page's JavaScript as plain C functions.
//
// Call order (maker/rules.js wraps it): any function at any time; a function
// that returns a string returns it in a buffer of this module that stays
// valid until the next such call. Threads: the page's main thread only.
// Not done here: decoding pictures, drawing text, the page itself.
#include <emscripten/emscripten.h>  // EMSCRIPTEN_KEEPALIVE: the exports

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"  // the title rule
#include "maker/slots.h"            // slots, rooms, the TGA layouts
#include "module/song.h"            // LoadXm: the demo's loader decides which tunes play
#include "stream/stream.h"          // the memory stream the loader reads from

// The largest picture make-greeting takes: its side and its pixel count.
enum : int { kLargestSide = 50000 };
static const double kLargestPixels = 300e6;

static struct {
    std::string text;                // the last string handed out
    std::vector<uint8_t> bytes;      // the last file handed out
    std::vector<uint8_t> tune;       // the bytes the loader reads while it runs
    std::string tuneTitle;           // the last checked tune's name
    std::string tuneWarning;         // where it is cut short, "" when whole
    int tuneChannels = 0;
    int tuneOrders = 0;
} state;

static const char* Hand(const std::string& text) {
    state.text = text;
    return state.text.c_str();
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* MakerDefaultTitle() { return kDefaultTitle; }

// ---- lettering
EMSCRIPTEN_KEEPALIVE int MakerStripCount() { return kStripCount; }
EMSCRIPTEN_KEEPALIVE int MakerStripWidth() { return kStripWidth; }
EMSCRIPTEN_KEEPALIVE int MakerStripHeight() { return kStripHeight; }
EMSCRIPTEN_KEEPALIVE int MakerStripBaseline() { return kStripBaseline; }
EMSCRIPTEN_KEEPALIVE int MakerLetterHeight() { return kLetterHeight; }
EMSCRIPTEN_KEEPALIVE int MakerStripResource(int slot) { return kStripSlotResource[slot % kStripCount]; }
// The columns a line may take in the strip (its room less the margins) and
// where that room starts.
EMSCRIPTEN_KEEPALIVE int MakerStripRoom(int slot) { return StripRoom(slot % kStripCount) - 2 * kStripMargin; }
EMSCRIPTEN_KEEPALIVE int MakerStripLeft(int slot, int width) {
    const int room = MakerStripRoom(slot);
    return kStripMargin + (room - width) / 2;
}
// Fewer lines than strips repeat from the first.
EMSCRIPTEN_KEEPALIVE int MakerLineOfStrip(int slot, int lineCount) { return lineCount > 0 ? slot % lineCount : -1; }
// The strip's TGA from its coverage bytes (row 0 at the top).
EMSCRIPTEN_KEEPALIVE const uint8_t* MakerStripTga(const uint8_t* coverage, int slot) {
    std::vector<uint8_t> grey(coverage, coverage + size_t(kStripWidth) * kStripHeight);
    const int id = MakerStripResource(slot);
    state.bytes = GreyTga(grey, kStripWidth, kStripHeight, id == 131);
    return state.bytes.data();
}
EMSCRIPTEN_KEEPALIVE int MakerBytesSize() { return int(state.bytes.size()); }

// ---- pictures
EMSCRIPTEN_KEEPALIVE int MakerPhotoCount() { return kPhotoCount; }
EMSCRIPTEN_KEEPALIVE int MakerPhotoSize() { return kPhotoSize; }
EMSCRIPTEN_KEEPALIVE int MakerPhotoResource(int slot) { return kPhotoSlotResource[slot % kPhotoCount]; }
EMSCRIPTEN_KEEPALIVE int MakerPhotoShownHeight(int slot) { return kPhotoSlotDrawnHeight[slot % kPhotoCount]; }
EMSCRIPTEN_KEEPALIVE int MakerPhotoOfSlot(int slot, int photoCount) { return photoCount > 0 ? slot % photoCount : -1; }
EMSCRIPTEN_KEEPALIVE int MakerBackgroundWidth() { return kBackgroundWidth; }
EMSCRIPTEN_KEEPALIVE int MakerBackgroundHeight() { return kBackgroundHeight; }
EMSCRIPTEN_KEEPALIVE int MakerPictureTooLarge(int width, int height) {
    return width > kLargestSide || height > kLargestSide || double(width) * double(height) > kLargestPixels;
}
EMSCRIPTEN_KEEPALIVE const char* MakerPictureLimit() {
    return Hand("at most " + std::to_string(kLargestSide) + " on a side and 300 megapixels are taken");
}
// The part of a width x height picture a slot of width x shownHeight shows:
// the largest rectangle of that shape, centred, then moved by (shiftX,
// shiftY), each -1..1 of the room it has that way. Writes left, top, width,
// height into out[0..3].
EMSCRIPTEN_KEEPALIVE void MakerCrop(int sourceWidth, int sourceHeight, int width, int shownHeight, double shiftX,
                                    double shiftY, double* out) {
    const double wanted = double(width) / shownHeight;
    double cropWidth = sourceWidth, cropHeight = sourceHeight;
    if (cropWidth / cropHeight > wanted)
        cropWidth = cropHeight * wanted;
    else
        cropHeight = cropWidth / wanted;
    const double clampX = shiftX < -1 ? -1 : shiftX > 1 ? 1 : shiftX;
    const double clampY = shiftY < -1 ? -1 : shiftY > 1 ? 1 : shiftY;
    out[0] = (sourceWidth - cropWidth) / 2 * (1 + clampX);
    out[1] = (sourceHeight - cropHeight) / 2 * (1 + clampY);
    out[2] = cropWidth;
    out[3] = cropHeight;
}
// A true-colour TGA from RGBA pixels (row 0 at the top; alpha ignored).
EMSCRIPTEN_KEEPALIVE const uint8_t* MakerPictureTga(const uint8_t* rgba, int width, int height) {
    Picture picture{width, height, std::vector<double>(size_t(width) * height * 3)};
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
        for (int c = 0; c < 3; ++c) picture.rgb[i * 3 + c] = rgba[i * 4 + c];
    state.bytes = TrueColourTga(picture);
    return state.bytes.data();
}

// ---- title
// "" when the title is fine, else why not.
EMSCRIPTEN_KEEPALIVE const char* MakerCheckTitle(const char* title) {
    std::string error;
    return Hand(CheckTitle(title, &error) ? std::string() : error);
}

// ---- tune
// Runs the demo's loader over the bytes (copied in): 1 when it plays them
// (MakerTuneWarning then says where a cut module ends), 0 with MakerTuneError.
EMSCRIPTEN_KEEPALIVE int MakerCheckTune(const uint8_t* bytes, int size) {
    state.tune.assign(bytes, bytes + size);
    state.tuneTitle.clear();
    state.tuneWarning.clear();
    RegisterStreamCallbacks(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell);
    MemoryAttach(state.tune.data(), int32_t(state.tune.size()));
    Stream* stream = StreamOpen("tune");
    if (!stream) {
        state.text = "it cannot be read";
        return 0;
    }
    Song* song = new Song{};
    const bool loaded = LoadXm(song, stream);
    StreamClose(stream);
    if (loaded) {
        state.tuneTitle = song->name;
        state.tuneWarning = LoadXmWarning();
        state.tuneChannels = song->channelCount;
        state.tuneOrders = song->songLength;
    } else {
        state.text = std::string("the module loader refuses it: ") + LoadXmFailure();
    }
    ReleaseSong(song);
    state.tune.clear();
    return loaded ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* MakerTuneError() { return state.text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* MakerTuneTitle() { return Hand(state.tuneTitle); }
EMSCRIPTEN_KEEPALIVE const char* MakerTuneWarning() { return Hand(state.tuneWarning); }
EMSCRIPTEN_KEEPALIVE int MakerTuneChannels() { return state.tuneChannels; }
EMSCRIPTEN_KEEPALIVE int MakerTuneOrders() { return state.tuneOrders; }

}  // extern "C"

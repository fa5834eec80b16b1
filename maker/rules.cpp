// The greeting's rules for the maker page, compiled to WebAssembly: the same
// C++ make-greeting uses (greeting/greeting_rules.h: strip rooms and their
// repeat, photo slots, their crops and drag, the tune check; the title rule;
// the TGA layouts; songrender's song end for the tune's length),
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

#include "greeting/greeting_data.h"   // kDefaultTitle, CheckTitle: the title rule
#include "greeting/greeting_rules.h"  // the greeting's rules and sizes
#include "greeting/greeting_tga.h"    // the TGA layouts
#include "songrender/songrender.h"    // NaturalSeconds: the tune's length, as wobix-xm finds a song's end

static const int32_t kLengthRate = 22050;

static struct {
    std::string text;            // the last string handed out
    std::vector<uint8_t> bytes;  // the last file handed out
    std::string tuneTitle;       // the last checked tune's name
    std::string tuneWarning;     // where it is cut short, "" when whole
    int tuneChannels = 0;
    int tuneOrders = 0;
    double tuneSeconds = -1;  // once through, as wobix-xm render plays it; -1 unknown
} state;

static const char* Hand(const std::string& text) {
    state.text = text;
    return state.text.c_str();
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* MakerDefaultTitle() {
    return kDefaultTitle;
}

// ---- lettering
EMSCRIPTEN_KEEPALIVE int MakerStripCount() {
    return kStripCount;
}
EMSCRIPTEN_KEEPALIVE int MakerStripWidth() {
    return kStripWidth;
}
EMSCRIPTEN_KEEPALIVE int MakerStripHeight() {
    return kStripHeight;
}
EMSCRIPTEN_KEEPALIVE int MakerStripBaseline() {
    return kStripBaseline;
}
EMSCRIPTEN_KEEPALIVE int MakerLetterHeight() {
    return kLetterHeight;
}
EMSCRIPTEN_KEEPALIVE int MakerStripResource(int slot) {
    return kStripSlotResource[slot % kStripCount];
}
// The columns a line may take in the strip (its room less the margins) and
// where that room starts.
EMSCRIPTEN_KEEPALIVE int MakerStripRoom(int slot) {
    return StripLineRoom(slot % kStripCount);
}
EMSCRIPTEN_KEEPALIVE int MakerStripLeft(int slot, int width) {
    return StripLineLeft(slot % kStripCount, width * 64);
}
// Fewer lines than strips repeat from the first.
EMSCRIPTEN_KEEPALIVE int MakerLineOfStrip(int slot, int lineCount) {
    return lineCount > 0 ? LineForStrip(slot % kStripCount, lineCount) : -1;
}
// The strip's TGA from its coverage bytes (row 0 at the top).
EMSCRIPTEN_KEEPALIVE const uint8_t* MakerStripTga(const uint8_t* coverage, int slot) {
    std::vector<uint8_t> grey(coverage, coverage + size_t(kStripWidth) * kStripHeight);
    const int id = MakerStripResource(slot);
    state.bytes = GreyTga(grey, kStripWidth, kStripHeight, id == 131);
    return state.bytes.data();
}
EMSCRIPTEN_KEEPALIVE int MakerBytesSize() {
    return int(state.bytes.size());
}

// ---- pictures
EMSCRIPTEN_KEEPALIVE int MakerPhotoCount() {
    return kPhotoCount;
}
EMSCRIPTEN_KEEPALIVE int MakerPhotoSize() {
    return kPhotoSize;
}
EMSCRIPTEN_KEEPALIVE int MakerPhotoResource(int slot) {
    return kPhotoSlotResource[slot % kPhotoCount];
}
EMSCRIPTEN_KEEPALIVE int MakerPhotoShownHeight(int slot) {
    return kPhotoSlotDrawnHeight[slot % kPhotoCount];
}
EMSCRIPTEN_KEEPALIVE int MakerPhotoOfSlot(int slot, int photoCount) {
    return photoCount > 0 ? PhotoForSlot(slot % kPhotoCount, photoCount) : -1;
}
EMSCRIPTEN_KEEPALIVE int MakerBackgroundWidth() {
    return kBackgroundWidth;
}
EMSCRIPTEN_KEEPALIVE int MakerBackgroundHeight() {
    return kBackgroundHeight;
}
EMSCRIPTEN_KEEPALIVE int MakerPictureTooLarge(int width, int height) {
    return PictureTooLarge(width, height);
}
EMSCRIPTEN_KEEPALIVE const char* MakerPictureLimit() {
    return Hand(PictureLimit());
}
// The part of a sourceWidth x sourceHeight picture a place of width x
// shownHeight shows: the largest rectangle of that shape, centred, then moved
// by (shiftX, shiftY) source pixels. Writes left, top, width, height to out.
EMSCRIPTEN_KEEPALIVE void MakerCrop(int sourceWidth, int sourceHeight, int width, int shownHeight, double shiftX,
                                    double shiftY, double* out) {
    const CropRect crop = CoverCrop(sourceWidth, sourceHeight, width, shownHeight, shiftX, shiftY);
    out[0] = crop.left;
    out[1] = crop.top;
    out[2] = crop.width;
    out[3] = crop.height;
}
// The shift (x, y in place) after the photo in slot is dragged by (dragX,
// dragY) pixels of the slot as drawn.
EMSCRIPTEN_KEEPALIVE void MakerDragPhotoShift(int sourceWidth, int sourceHeight, int slot, double dragX, double dragY,
                                              double* shift) {
    DragPhotoShift(sourceWidth, sourceHeight, slot % kPhotoCount, dragX, dragY, &shift[0], &shift[1]);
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
// The greeting's tune check over the bytes: 1 when the demo plays them
// (MakerTuneWarning then says where a cut module ends), 0 with MakerTuneError.
EMSCRIPTEN_KEEPALIVE int MakerCheckTune(const uint8_t* bytes, int size) {
    state.tuneTitle.clear();
    state.tuneWarning.clear();
    state.tuneSeconds = -1;
    TuneCheck info{};
    if (!CheckTune(bytes, size_t(size), &info, &state.text)) return 0;
    state.tuneTitle = info.name;
    state.tuneWarning = info.warning;
    state.tuneChannels = info.channelCount;
    state.tuneOrders = info.orderCount;
    // Its length: the song loaded once more and ticked to its end.
    state.tuneSeconds = NaturalSeconds(DefaultPlayer(), bytes, size, kLengthRate, kTuneCheckLongestSeconds);
    return 1;
}
EMSCRIPTEN_KEEPALIVE const char* MakerTuneError() {
    return state.text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* MakerTuneTitle() {
    return Hand(state.tuneTitle);
}
EMSCRIPTEN_KEEPALIVE const char* MakerTuneWarning() {
    return Hand(state.tuneWarning);
}
EMSCRIPTEN_KEEPALIVE int MakerTuneChannels() {
    return state.tuneChannels;
}
EMSCRIPTEN_KEEPALIVE int MakerTuneOrders() {
    return state.tuneOrders;
}
EMSCRIPTEN_KEEPALIVE double MakerTuneSeconds() {
    return state.tuneSeconds;
}

}  // extern "C"

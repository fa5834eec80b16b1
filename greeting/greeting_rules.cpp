// The strips' rooms and lines, the photo slots and crops, the tune check.
#include "greeting/greeting_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "greeting/greeting_data.h"  // CheckTitle
#include "module/song.h"             // LoadXmFromMemory: the demo's own loader decides what it accepts

// Constants -------------------------------------------------------------------------
const int kStripSlotResource[kStripCount] = {135, 126, 127, 128, 129, 130, 131, 132, 133, 134};
// Start column of each strip slot, indexed like kStripSlotResource. The values must keep
// ascending, because StripRoom takes the distance to the next entry as a slot's room.
const int kStripSlotOffset[kStripCount] = {0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450};
// Slot order is not id order: slot 0 shows resource 121 and slot 1 shows 120.
const int kPhotoSlotResource[kPhotoCount] = {121, 120, 122, 123, 124, 125};
// Slots 0 and 5 are drawn lower than the 256 pixels of the others, so their crops are wider than
// high.
const int kPhotoSlotDrawnHeight[kPhotoCount] = {192, 256, 256, 256, 256, 165};
enum : size_t { kSmallestModule = 336 };  // the signature and the header up to the order table

// Helpers ---------------------------------------------------------------------------

static int ClampSlot(int slot, int count) {
    // Needs count of at least 1; with 0 a slot of 0 would come back as -1.
    return slot < 0 ? 0 : (slot >= count ? count - 1 : slot);
}

// Cuts the text to messageSize - 1 bytes so that the terminating NUL always fits; a null or
// zero-sized buffer is left alone.
static void CopyMessage(const std::string& text, char* message, int messageSize) {
    if (!message || messageSize <= 0) return;
    const size_t length = std::min(text.size(), size_t(messageSize - 1));
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

// Public functions: strips ----------------------------------------------------------

int StripRoom(int slot) {
    slot = ClampSlot(slot, kStripCount);
    // The last slot has no successor to measure against, so it takes the shown width. Slot 5 gets
    // 24450 - 21250 = 3200 columns; slot 8 has a gap of 5200 and is capped at 4999.
    const int gap = slot + 1 < kStripCount ? kStripSlotOffset[slot + 1] - kStripSlotOffset[slot] : kStripShownColumns;
    return gap < kStripShownColumns ? gap : kStripShownColumns;
}

int StripLineRoom(int slot) {
    return StripRoom(slot) - 2 * kStripMargin;
}

int LineForStrip(int slot, int lineCount) {
    return lineCount > 0 ? ClampSlot(slot, kStripCount) % lineCount : 0;
}

int StripLineLeft(int slot, int width64) {
    // Dividing by 128 both halves the free space and turns 64ths into whole pixels. In slot 5
    // (line room 3080) a line of 1000 px, width64 = 64000, starts at 60 + (197120 - 64000) / 128 =
    // 1100.
    return kStripMargin + (StripLineRoom(slot) * 64 - width64) / 128;
}

bool CheckStripLine(int slot, double width, std::string* error) {
    const int room = StripLineRoom(slot);
    if (width <= room) return true;
    // Rounded up so the sentence never names a width that would fit: 3080.2 px in a room of 3080
    // is reported as 3081.
    const long whole = long(width);
    *error = "it is " + std::to_string(double(whole) < width ? whole + 1 : whole) +
             " px wide, but its strip has room for " + std::to_string(room) + " px";
    return false;
}

// Public functions: photos ----------------------------------------------------------

bool PictureTooLarge(int width, int height) {
    // The product is taken in double because two sides of 50000 would overflow an int. Both limits
    // matter: 20000 x 20000 passes the side test but is refused at 400 million pixels.
    return width > kLargestPictureSide || height > kLargestPictureSide ||
           double(width) * double(height) > kLargestPicturePixels;
}

std::string PictureLimit() {
    return "at most " + std::to_string(kLargestPictureSide) + " on a side and " +
           std::to_string(int(kLargestPicturePixels / 1e6)) + " megapixels are taken";
}

int PhotoForSlot(int slot, int photoCount) {
    return photoCount > 0 ? ClampSlot(slot, kPhotoCount) % photoCount : 0;
}

// Keeps one side of the source whole and shortens the other until the shape matches. For 4000 x
// 3000 and a square slot the crop is 3000 x 3000 with left at 500. The heights and width must not
// be zero, since they are divided by.
CropRect CoverCrop(int sourceWidth, int sourceHeight, int width, int shownHeight, double shiftX, double shiftY) {
    const double wanted = double(width) / shownHeight;
    double cropWidth = sourceWidth, cropHeight = sourceHeight;
    if (cropWidth / cropHeight > wanted)
        cropWidth = cropHeight * wanted;
    else
        cropHeight = cropWidth / wanted;
    const double left = (sourceWidth - cropWidth) / 2 + shiftX, top = (sourceHeight - cropHeight) / 2 + shiftY;
    // Limits the position, not the size: in the 4000 x 3000 example a shiftX of 800 asks for left
    // 1300 and gets 1000. Along the side kept whole there is no slack, so a shift there has no
    // effect.
    return {std::clamp(left, 0.0, sourceWidth - cropWidth), std::clamp(top, 0.0, sourceHeight - cropHeight), cropWidth,
            cropHeight};
}

CropRect PhotoSlotCrop(int sourceWidth, int sourceHeight, int slot, double shiftX, double shiftY) {
    return CoverCrop(sourceWidth, sourceHeight, kPhotoSize, kPhotoSlotDrawnHeight[ClampSlot(slot, kPhotoCount)], shiftX,
                     shiftY);
}

void DragPhotoShift(int sourceWidth, int sourceHeight, int slot, double dragX, double dragY, double* shiftX,
                    double* shiftY) {
    // Clamped here as well as in PhotoSlotCrop, because the slot also indexes the height table
    // directly below.
    slot = ClampSlot(slot, kPhotoCount);
    // The unshifted crop gives the source pixels per drawn pixel and the origin from which the
    // resulting shift is measured.
    const CropRect centred = PhotoSlotCrop(sourceWidth, sourceHeight, slot);
    // Dragging a 4000 x 3000 photo 64 px to the right in slot 1 asks for a shift of -64 * 3000 /
    // 256 = -750; the crop stops at left 0, so -500 is stored.
    const double wantedX = *shiftX - dragX * centred.width / double(kPhotoSize);
    const double wantedY = *shiftY - dragY * centred.height / kPhotoSlotDrawnHeight[slot];
    // Only as far as the crop can go: a drag beyond the edge is not stored up.
    const CropRect moved = PhotoSlotCrop(sourceWidth, sourceHeight, slot, wantedX, wantedY);
    *shiftX = moved.left - centred.left;
    *shiftY = moved.top - centred.top;
}

// Public functions: the tune --------------------------------------------------------

bool CheckTune(const uint8_t* bytes, size_t size, TuneCheck* info, std::string* error) {
    *info = TuneCheck{"", 0, 0, 0, ""};
    // The size is tested first, so the signature comparison never reads past a short buffer.
    if (size < kSmallestModule || std::memcmp(bytes, kXmSignature, kXmSignatureBytes) != 0) {
        *error = "not an XM module (no \"Extended Module: \" signature and header)";
        return false;
    }
    if (size > size_t(INT32_MAX)) {
        *error = "too large for an XM module";
        return false;
    }
    LoadReport report = {};
    Song* song = LoadXmFromMemory(bytes, int64_t(size), &report);
    // On refusal there is no song to release, and info keeps the empty values set at the top.
    if (!song) {
        *error = std::string("the module loader refuses it: ") + report.failure;
        return false;
    }
    *info = TuneCheck{song->name, song->channelCount, int(song->patternCount), song->songLength, report.warning};
    // Released only after info has taken its values, the name as a std::string of its own.
    ReleaseSong(song);
    return true;
}

// The C surface ---------------------------------------------------------------------

extern "C" {

int GreetingStripLineRoom(int slot) {
    return StripLineRoom(slot);
}

int GreetingLineForStrip(int slot, int lineCount) {
    return LineForStrip(slot, lineCount);
}

int GreetingPhotoForSlot(int slot, int photoCount) {
    return PhotoForSlot(slot, photoCount);
}

int GreetingPhotoSlotDrawnHeight(int slot) {
    // The clamp keeps a slot number from the page inside the table.
    return kPhotoSlotDrawnHeight[ClampSlot(slot, kPhotoCount)];
}

// crop must have room for four doubles, written as left, top, width, height.
void GreetingPhotoSlotCrop(int sourceWidth, int sourceHeight, int slot, double shiftX, double shiftY, double* crop) {
    const CropRect rect = PhotoSlotCrop(sourceWidth, sourceHeight, slot, shiftX, shiftY);
    crop[0] = rect.left, crop[1] = rect.top, crop[2] = rect.width, crop[3] = rect.height;
}

// shift holds two doubles, x then y, read as the current shift and overwritten with the new one.
void GreetingDragPhotoShift(int sourceWidth, int sourceHeight, int slot, double dragX, double dragY, double* shift) {
    DragPhotoShift(sourceWidth, sourceHeight, slot, dragX, dragY, &shift[0], &shift[1]);
}

int GreetingCheckTitle(const char* title, int size, char* message, int messageSize) {
    std::string error;
    // A negative size counts as 0, since a plain conversion to size_t would make it huge. On
    // success message is left untouched.
    if (CheckTitle(std::string_view(title, size_t(size > 0 ? size : 0)), &error)) return 1;
    CopyMessage(error, message, messageSize);
    return 0;
}

// Returns 0 for a refused tune, 1 for a complete one and 2 for one that is taken though cut short;
// message holds the sentence for 0 and 2.
int GreetingCheckTune(const uint8_t* bytes, int size, char* message, int messageSize) {
    TuneCheck info;
    std::string error;
    if (!CheckTune(bytes, size_t(size > 0 ? size : 0), &info, &error)) {
        CopyMessage(error, message, messageSize);
        return 0;
    }
    // A complete tune clears message to an empty string, so text from an earlier call does not
    // linger.
    CopyMessage(info.warning.empty() ? "" : "it is cut short in " + info.warning + "; the rest plays silent", message,
                messageSize);
    return info.warning.empty() ? 1 : 2;
}

}  // extern "C"

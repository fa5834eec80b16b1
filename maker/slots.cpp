// The slot tables of make-greeting (tools/make-greeting/pictures.cpp and
// lettering.cpp), which link libvips and FreeType and so cannot come into
// the page as they are.
#include "maker/slots.h"

const int kPhotoSlotResource[kPhotoCount] = {121, 120, 122, 123, 124, 125};
const int kPhotoSlotDrawnHeight[kPhotoCount] = {192, 256, 256, 256, 256, 165};
const int kStripSlotResource[kStripCount] = {135, 126, 127, 128, 129, 130, 131, 132, 133, 134};
static const int kStripSlotOffset[kStripCount] = {0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450};
static const int kStripShownColumns = 4999;

int StripRoom(int slot) {
    const int gap = slot + 1 < kStripCount ? kStripSlotOffset[slot + 1] - kStripSlotOffset[slot] : kStripShownColumns;
    return gap < kStripShownColumns ? gap : kStripShownColumns;
}

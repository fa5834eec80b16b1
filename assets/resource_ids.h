// resource_ids: the ids of the greeting's embedded resources, the one list
// that the demo's resource reader (assets/), the greeting's data folder and
// page (greeting/) and the tools share. Header only, no dependencies.
#pragma once

#include <cstdint>

enum : int32_t {
    kResourceTune = 102,           // 102.xm: the tune, an XM module
    kResourceMask = 106,           // 106.raw: the photos' alpha mask, 256 x 256 bytes
    kResourceBackground = 107,     // 107.tga: the background, 800 x 600 true colour
    kResourcePhotoFirst = 120,     // 120..125.tga: the six photos, 256 x 256 true colour
    kResourcePhotoCount = 6,       //
    kResourceStripFirst = 126,     // 126..135.tga: the ten strips of lettering, 5000 x 60
    kResourceStripCount = 10,      //
    kResourcePalettedStrip = 131,  // the strip whose payload follows a 768-byte palette
    kResourceTitle = 140,          // 140.txt: the window title, UTF-8 without a newline
    kResourceCount = 20,           // every id above but the paletted strip, counted once
    kResourceMakerRecord = 150,    // a page's maker's record: what the maker needs to edit it again (optional)
};

// A data folder's pictures as the headless back end's resources: see offscreen.h.
// (Apart from offscreen.cpp: the greeting's resource ids and the decoders'
// share names, so one file cannot include both headers.)
#include <unistd.h>  // access: a picture left out of the folder

#include <vector>

#include "greeting/greeting_data.h"  // the pictures' ids and file names, ReadFileLimited
#include "offscreen/offscreen.h"
#include "platform/headless/headless.h"  // resources without a window system

// Constants -----------------------------------------------------------------------
// The pictures of a data folder, in the order the decoders want them.
static const int32_t kPictureIds[] = {kResourceMask,           kResourceBackground,     kResourcePhotoFirst,
                                      kResourcePhotoFirst + 1, kResourcePhotoFirst + 2, kResourcePhotoFirst + 3,
                                      kResourcePhotoFirst + 4, kResourcePhotoFirst + 5, kResourceStripFirst,
                                      kResourceStripFirst + 1, kResourceStripFirst + 2, kResourceStripFirst + 3,
                                      kResourceStripFirst + 4, kResourceStripFirst + 5, kResourceStripFirst + 6,
                                      kResourceStripFirst + 7, kResourceStripFirst + 8, kResourceStripFirst + 9};
enum : size_t { kPictureCount = sizeof kPictureIds / sizeof kPictureIds[0] };
static_assert(kPictureCount == 2 + kResourcePhotoCount + kResourceStripCount, "every picture of a greeting");

// State ---------------------------------------------------------------------------
static struct {
    std::vector<uint8_t> files[kPictureCount];  // a folder's pictures, alive while drawing
} state;

// Public functions ----------------------------------------------------------------
// A missing file is left missing, so the decoders name it.
bool RegisterDataFolder(const std::string& folder, std::string* error) {
    HeadlessReset();
    for (size_t i = 0; i < kPictureCount; i++) {
        const std::string path = folder + "/" + ResourceFileName(kPictureIds[i]);
        std::vector<uint8_t>& bytes = state.files[i];
        bytes.clear();
        if (access(path.c_str(), F_OK) != 0) continue;
        if (!ReadFileLimited(path, kResourceMaxBytes, &bytes, error)) return false;
        HeadlessAddResource(uint16_t(kPictureIds[i]), bytes.data(), uint32_t(bytes.size()));
    }
    return true;
}

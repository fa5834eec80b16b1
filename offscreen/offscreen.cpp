// The scene in an offscreen Mesa context: see offscreen.h.
#include "offscreen/offscreen.h"

#include <GL/osmesa.h>  // the offscreen context; gl.h comes with it

#include <cstdio>
#include <vector>

#include "assets/assets.h"
#include "platform/gl.h"                 // GLU
#include "platform/headless/headless.h"  // resources without a window system
#include "scene/scene.h"

// Constants -----------------------------------------------------------------------
static const uint16_t kPictureIds[] = {106, 107, 120, 121, 122, 123, 124, 125, 126,
                                       127, 128, 129, 130, 131, 132, 133, 134, 135};
enum : size_t { kPictureCount = sizeof kPictureIds / sizeof kPictureIds[0] };

// State ---------------------------------------------------------------------------
static struct {
    std::vector<uint8_t> files[kPictureCount];               // a folder's pictures, alive while drawing
    uint8_t colour[kOffscreenWidth * kOffscreenHeight * 4];  // OSMesa's buffer, bottom row first
    OSMesaContext context;
} state;

// Helpers -------------------------------------------------------------------------
static bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t got;
    bytes->clear();
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// Registers the folder's pictures with the headless back end (a missing file
// is left missing, so the decoders report it).
static void RegisterFolder(const char* folder) {
    HeadlessReset();
    for (size_t i = 0; i < kPictureCount; i++) {
        const char* extensions[] = {"tga", "raw"};
        for (const char* extension : extensions) {
            char path[4096];
            snprintf(path, sizeof path, "%s/%u.%s", folder, (unsigned)kPictureIds[i], extension);
            std::vector<uint8_t>& bytes = state.files[i];
            if (ReadWholeFile(path, &bytes)) {
                HeadlessAddResource(kPictureIds[i], bytes.data(), (uint32_t)bytes.size());
                break;
            }
        }
    }
}

// Public functions ----------------------------------------------------------------
bool OpenOffscreenScene(const char* folder, std::string* error) {
    if (folder) RegisterFolder(folder);
    if (!state.context) state.context = OSMesaCreateContextExt(OSMESA_RGBA, 32, 0, 0, nullptr);
    if (!state.context) state.context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!state.context ||
        !OSMesaMakeCurrent(state.context, state.colour, GL_UNSIGNED_BYTE, kOffscreenWidth, kOffscreenHeight) ||
        !glGetString(GL_RENDERER)) {
        *error = "no offscreen OpenGL context (OSMesa)";
        return false;
    }
    SetInitialGlState();
    if (!PrepareScenePictures()) {
        *error = AssetFailure();
        return false;
    }
    CreateSceneTextures();
    return true;
}

const uint8_t* OffscreenColour() {
    return state.colour;
}

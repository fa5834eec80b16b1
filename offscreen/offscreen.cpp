// The scene in an offscreen Mesa context: see offscreen.h.
#include "offscreen/offscreen.h"

#include <GL/osmesa.h>  // the offscreen context; gl.h comes with it

#include "assets/assets.h"  // AssetFailure
#include "platform/gl.h"    // GLU
#include "scene/scene.h"

// State ---------------------------------------------------------------------------
static struct {
    uint8_t colour[kOffscreenWidth * kOffscreenHeight * 4];  // OSMesa's buffer, bottom row first
    OSMesaContext context;
} state;

// Public functions ----------------------------------------------------------------
bool OpenOffscreenScene(const char* folder, std::string* error) {
    if (folder && !RegisterDataFolder(folder, error)) return false;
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

// wobix-frame-renderer: draws one scene frame (or a contact sheet of several)
// at chosen particle, photo and strip times into an offscreen 800 x 600 Mesa
// context and writes it as a PNG, top row first. The pictures come from the
// data built into the program, or from a folder of <id>.tga / <id>.raw files.
//
//   wobix-frame-renderer [--data DIR] [--only LAYER] --particle MS --photo MS --strip MS OUT.png
//   wobix-frame-renderer [--data DIR] --contact-sheet OUT.png
//
// --only draws one layer on black (background, particles, photos or strips)
// with the same routines, so a test can check it in isolation. OUT.ppm
// writes a binary PPM instead of a PNG.
//
// It runs the start-up's preparation (decoders, sprite, field, textures) with
// the shell's initial GL state, then the frame's drawing steps: clear,
// DrawSceneBase, DrawPhotoTimeline, DrawStripTimeline. Exit code 0 on
// success, 1 with one line on stderr otherwise.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/embedded.h"
#include "platform/gl.h"                 // GLU
#include "platform/headless/headless.h"  // the built-in data as resources
#include "scene/scene.h"
#include "tools/frame-renderer/offscreen_scene.h"  // context, pictures, preparation

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Constants -----------------------------------------------------------------------
static const int kWidth = kOffscreenWidth;
static const int kHeight = kOffscreenHeight;

// The contact sheet: 3 x 2 frames at half size, moments across the cycles.
struct Moment {
    int32_t particle, photo, strip;
};
static const Moment kSheetMoments[] = {
    {0, 500, -3000},         // first frame: empty photo area, strips off screen
    {2500, 2000, 600},       // photo 1 half faded in, strips entering
    {5000, 4500, 9000},      // photo 1 fully shown
    {7500, 7000, 30000},     // cross-fade of photos 1 and 2
    {9900, 19000, 70000},    // photo 4, particles about to jump back
    {12000, 31000, 130000},  // photo 6, last strip reaching the right edge
};
static const int kSheetColumns = 3;
static const int kSheetRows = 2;

// State ---------------------------------------------------------------------------
static struct {
    uint8_t image[kWidth * kHeight * 3];  // PNG rows, top row first
} state;

// Helpers -------------------------------------------------------------------------
static bool Fail(const char* text) {
    fprintf(stderr, "wobix-frame-renderer: %s\n", text);
    return false;
}

enum Layer { kAllLayers, kBackgroundLayer, kParticleLayer, kPhotoLayer, kStripLayer };

// One frame's drawing at the given times, into the offscreen colour buffer.
static void DrawFrame(const Moment& moment, Layer layer) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    switch (layer) {
        case kAllLayers:
            DrawSceneBase(moment.particle);
            DrawPhotoTimeline(moment.photo);
            DrawStripTimeline(StripPosition(moment.strip));
            break;
        case kBackgroundLayer:
            DrawBackground(Textures().background);
            break;
        case kParticleLayer: {
            // The particle part of DrawSceneBase, without the background.
            SetPerspectiveProjection(60.0f);
            const Camera& camera = SceneCamera();
            gluLookAt((double)camera.eye.x, (double)camera.eye.y, (double)camera.eye.z, (double)camera.centre.x,
                      (double)camera.centre.y, (double)camera.centre.z, 0.0, 1.0, 0.0);
            DrawParticleField(moment.particle);
            break;
        }
        case kPhotoLayer:
            DrawPhotoTimeline(moment.photo);
            break;
        case kStripLayer:
            DrawStripTimeline(StripPosition(moment.strip));
            break;
    }
    glFinish();
}

// The frame as RGB rows, top row first, scaled down by an integer factor
// (box filter) into image at (left, top) of an imageWidth-wide picture.
static void CopyFrame(int factor, uint8_t* image, int imageWidth, int left, int top) {
    int width = kWidth / factor;
    int height = kHeight / factor;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            for (int channel = 0; channel < 3; channel++) {
                int sum = 0;
                for (int dy = 0; dy < factor; dy++) {
                    int sourceRow = kHeight - 1 - (y * factor + dy);
                    for (int dx = 0; dx < factor; dx++) {
                        sum += OffscreenColour()[4 * (sourceRow * kWidth + x * factor + dx) + channel];
                    }
                }
                image[3 * ((top + y) * imageWidth + left + x) + channel] =
                    (uint8_t)((sum + factor * factor / 2) / (factor * factor));
            }
        }
    }
}

// PNG, or binary PPM when the name ends in .ppm.
static bool WriteImage(const char* path, const uint8_t* image, int width, int height) {
    size_t length = strlen(path);
    bool written = false;
    if (length > 4 && strcmp(path + length - 4, ".ppm") == 0) {
        FILE* file = fopen(path, "wb");
        if (file) {
            fprintf(file, "P6\n%d %d\n255\n", width, height);
            written = fwrite(image, 3, (size_t)width * height, file) == (size_t)width * height;
            written = fclose(file) == 0 && written;
        }
    } else {
        written = stbi_write_png(path, width, height, 3, image, width * 3) != 0;
    }
    if (!written) {
        char text[4200];
        snprintf(text, sizeof text, "cannot write %s", path);
        return Fail(text);
    }
    return true;
}

static bool ParseTime(const char* text, int32_t* value) {
    char* end = nullptr;
    errno = 0;
    long long parsed = strtoll(text, &end, 10);
    if (errno || end == text || *end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = (int32_t)parsed;
    return true;
}

static int Usage() {
    fprintf(stderr,
            "usage: wobix-frame-renderer [--data DIR] [--only LAYER] --particle MS --photo MS --strip MS OUT.png\n"
            "       wobix-frame-renderer [--data DIR] --contact-sheet OUT.png\n");
    return 1;
}

// Public functions ----------------------------------------------------------------
int main(int argc, char** argv) {
    const char* folder = nullptr;
    const char* output = nullptr;
    const char* sheet = nullptr;
    Layer layer = kAllLayers;
    Moment moment = {};
    bool given[3] = {false, false, false};
    for (int i = 1; i < argc; i++) {
        const char* option = argv[i];
        const char* names[3] = {"--particle", "--photo", "--strip"};
        int32_t* values[3] = {&moment.particle, &moment.photo, &moment.strip};
        bool matched = false;
        for (int k = 0; k < 3; k++) {
            if (strcmp(option, names[k]) == 0) {
                if (i + 1 >= argc || !ParseTime(argv[i + 1], values[k])) {
                    fprintf(stderr, "wobix-frame-renderer: %s needs a time in milliseconds (32-bit)\n", option);
                    return 1;
                }
                given[k] = true;
                matched = true;
                i++;
            }
        }
        if (matched) continue;
        if (strcmp(option, "--data") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else if (strcmp(option, "--only") == 0 && i + 1 < argc) {
            const char* layers[] = {"", "background", "particles", "photos", "strips"};
            layer = kAllLayers;
            for (int k = 1; k < 5; k++) {
                if (strcmp(argv[i + 1], layers[k]) == 0) layer = (Layer)k;
            }
            if (layer == kAllLayers) return Usage();
            i++;
        } else if (strcmp(option, "--contact-sheet") == 0 && i + 1 < argc) {
            sheet = argv[++i];
        } else if (option[0] != '-' && !output) {
            output = option;
        } else {
            return Usage();
        }
    }
    if (sheet ? output != nullptr : (!output || !given[0] || !given[1] || !given[2])) return Usage();

    if (!folder) {
        HeadlessReset();
        size_t count = 0;
        const EmbeddedResource* resources = EmbeddedResources(&count);
        for (size_t i = 0; i < count; i++) {
            HeadlessAddResource(resources[i].id, resources[i].begin, (uint32_t)(resources[i].end - resources[i].begin));
        }
    }
    std::string error;
    if (!OpenOffscreenScene(folder, &error)) {
        Fail(error.c_str());
        return 1;
    }

    if (!sheet) {
        DrawFrame(moment, layer);
        CopyFrame(1, state.image, kWidth, 0, 0);
        return WriteImage(output, state.image, kWidth, kHeight) ? 0 : 1;
    }
    const int tileWidth = kWidth / 2;
    const int tileHeight = kHeight / 2;
    std::vector<uint8_t> image((size_t)3 * tileWidth * kSheetColumns * tileHeight * kSheetRows, 0);
    for (int index = 0; index < kSheetColumns * kSheetRows; index++) {
        DrawFrame(kSheetMoments[index], kAllLayers);
        CopyFrame(2, image.data(), tileWidth * kSheetColumns, tileWidth * (index % kSheetColumns),
                  tileHeight * (index / kSheetColumns));
    }
    return WriteImage(sheet, image.data(), tileWidth * kSheetColumns, tileHeight * kSheetRows) ? 0 : 1;
}

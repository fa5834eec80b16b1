// wobix-frame-renderer: draws one scene frame (or a contact sheet of several)
// at chosen particle, photo and strip times into an offscreen 800 x 600 Mesa
// context and writes it as a PNG, top row first. The pictures come from the
// data built into the program, or from a greeting's data folder.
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
// success; 1 with one line on stderr when a picture cannot be read or the
// image written; 2 for a mistake on the command line (it names itself).
// --help shows the options on stdout, --version the version.
#include <CLI/CLI.hpp>  // the command line
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "offscreen/offscreen.h"  // context, pictures, preparation
#include "platform/embedded.h"
#include "platform/gl.h"                 // glClear, glFinish
#include "platform/headless/headless.h"  // the built-in data as resources
#include "scene/scene.h"
#include "version.h"  // kWobixVersion, from the file VERSION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Constants -----------------------------------------------------------------------
static const char kTool[] = "wobix-frame-renderer";
static const char kVersion[] = "wobix-frame-renderer " WOBIX_VERSION_STRING;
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
            SetSceneCamera();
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

// A time in milliseconds taking all of text, within 32 bits.
static bool ParseTime(const std::string& text, int32_t* value) {
    char* end = nullptr;
    errno = 0;
    long long parsed = strtoll(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = (int32_t)parsed;
    return true;
}

static int UsageError(const std::string& message) {
    fprintf(stderr, "%s: %s (%s --help)\n", kTool, message.c_str(), kTool);
    return 2;
}

// Public functions ----------------------------------------------------------------
int main(int argc, char** argv) {
    std::string folderText;
    std::string output;
    std::string sheet;
    std::string only;
    Moment moment = {};
    CLI::App app{"wobix-frame-renderer: scene frames at chosen times as PNG (or PPM) files"};
    app.set_version_flag("--version", kVersion);
    app.add_option("OUT", output, "the frame as OUT.png (OUT.ppm: a binary PPM)");
    app.add_option("--data", folderText, "a greeting's data folder (default: the data built in)")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? std::string("needs a folder") : std::string(); }, "DIR", ""));
    app.add_option("--only", only, "one layer on black")
        ->check(CLI::IsMember({"background", "particles", "photos", "strips"}));
    const char* names[3] = {"--particle", "--photo", "--strip"};
    int32_t* values[3] = {&moment.particle, &moment.photo, &moment.strip};
    CLI::Option* times[3] = {};
    for (int k = 0; k < 3; k++) {
        // Checked as text, so the message says what the option needs.
        times[k] = app.add_option_function<std::string>(
                          names[k], [values, k](const std::string& text) { ParseTime(text, values[k]); },
                          "the clock's time in milliseconds")
                       ->check(CLI::Validator(
                           [](std::string& text) {
                               int32_t unused = 0;
                               return ParseTime(text, &unused)
                                          ? std::string()
                                          : "needs a time in milliseconds (32-bit), not \"" + text + "\"";
                           },
                           "MS", ""));
    }
    app.add_option("--contact-sheet", sheet, "six moments at half size in one picture, as OUT.png");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        printf("%s\n", kVersion);
        return 0;
    } catch (const CLI::ParseError& mistake) {
        return UsageError(mistake.what());
    }
    if (!sheet.empty() && !output.empty()) return UsageError("OUT and --contact-sheet exclude each other");
    if (sheet.empty()) {
        if (output.empty()) return UsageError("no output file (OUT.png, or --contact-sheet OUT.png)");
        for (int k = 0; k < 3; k++)
            if (times[k]->count() == 0) return UsageError(std::string(names[k]) + " is needed with OUT");
    }
    const char* layers[] = {"", "background", "particles", "photos", "strips"};
    Layer layer = kAllLayers;
    for (int k = 1; k < 5; k++) {
        if (only == layers[k]) layer = (Layer)k;
    }
    const char* folder = folderText.empty() ? nullptr : folderText.c_str();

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

    if (sheet.empty()) {
        DrawFrame(moment, layer);
        CopyFrame(1, state.image, kWidth, 0, 0);
        return WriteImage(output.c_str(), state.image, kWidth, kHeight) ? 0 : 1;
    }
    const int tileWidth = kWidth / 2;
    const int tileHeight = kHeight / 2;
    std::vector<uint8_t> image((size_t)3 * tileWidth * kSheetColumns * tileHeight * kSheetRows, 0);
    for (int index = 0; index < kSheetColumns * kSheetRows; index++) {
        DrawFrame(kSheetMoments[index], kAllLayers);
        CopyFrame(2, image.data(), tileWidth * kSheetColumns, tileWidth * (index % kSheetColumns),
                  tileHeight * (index / kSheetColumns));
    }
    return WriteImage(sheet.c_str(), image.data(), tileWidth * kSheetColumns, tileHeight * kSheetRows) ? 0 : 1;
}

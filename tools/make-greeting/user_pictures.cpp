// The user's own pictures: decoded, turned upright, cropped and scaled by
// libvips.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"

// libvips decodes the user's pictures (JPEG, PNG, HEIC, WebP, TIFF, GIF),
// shrinking while it loads and turning them upright by their EXIF orientation,
// and crops and scales them to a slot.
#include <vips/vips.h>

static void IgnoreVipsLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Starts libvips once; false when it cannot start.
static bool StartVips() {
    static int started = 0;  // 0 not tried, 1 running, -1 failed
    if (started == 0) {
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                          IgnoreVipsLog, nullptr);
        started = VIPS_INIT("make-greeting") == 0 ? 1 : -1;
        if (started == 1) {
            vips_cache_set_max(0);  // every file is read once
        }
    }
    return started == 1;
}

// libvips's last error as one short line: its first line, without the
// loader's own name before the colon.
static std::string VipsError() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.erase(end);
    const size_t colon = text.find(": ");  // "VipsJpeg: ...", "vipspng: ...": the loader's name
    if (colon != std::string::npos && text.find(' ') == colon + 1) text.erase(0, colon + 2);
    return text.empty() ? "unknown error" : text;
}

bool DecodeUserPicture(const std::string& path, int width, int height, Picture* picture, std::string* error) {
    if (!StartVips()) {
        *error = "the picture library cannot start";
        return false;
    }
    // The header alone first: the size and how the picture stands.
    VipsImage* header = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!header) {
        const std::string why = VipsError();
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) {
            *error = path + ": cannot open: " + std::strerror(errno);
        } else {
            std::fclose(probe);
            *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + why;
        }
        return false;
    }
    int sourceWidth = header->Xsize, sourceHeight = header->Ysize;
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) &&
        vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) != 0)
        orientation = 1;
    g_object_unref(header);
    if (PictureTooLarge(sourceWidth, sourceHeight)) {
        *error = path + ": the picture is " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                 " pixels; " + PictureLimit();
        return false;
    }
    if (orientation >= 5 && orientation <= 8) std::swap(sourceWidth, sourceHeight);
    // Shrink while loading, but keep the larger of the wanted width and
    // height along the shorter side, so that any crop the slots take is
    // still at least as large as what it becomes.
    const int keep = std::max(width, height);
    int thumbWidth = sourceWidth, thumbHeight = sourceHeight;
    if (std::min(sourceWidth, sourceHeight) > keep) {
        const double shrink = double(keep) / std::min(sourceWidth, sourceHeight);
        thumbWidth = std::max(1, int(std::ceil(sourceWidth * shrink)));
        thumbHeight = std::max(1, int(std::ceil(sourceHeight * shrink)));
    }
    VipsImage* thumb = nullptr;
    if (vips_thumbnail(path.c_str(), &thumb, thumbWidth, "height", thumbHeight, "size", VIPS_SIZE_DOWN, "fail_on",
                       VIPS_FAIL_ON_ERROR, nullptr) != 0) {
        *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + VipsError();
        return false;
    }
    // 8-bit sRGB, three bands: transparent and half-transparent parts laid on
    // white, as they look on a page.
    VipsImage* rgb = nullptr;
    VipsImage* flat = nullptr;
    VipsImage* three = nullptr;
    VipsImage* bytes = nullptr;
    bool ok = vips_colourspace(thumb, &rgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    if (ok && vips_image_hasalpha(rgb)) {
        VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
        ok = vips_flatten(rgb, &flat, "background", white, "max_alpha", 255.0, nullptr) == 0;
        vips_area_unref(VIPS_AREA(white));
    }
    VipsImage* opaque = flat ? flat : rgb;
    ok = ok && vips_extract_band(opaque, &three, 0, "n", 3, nullptr) == 0 &&
         vips_cast(three, &bytes, VIPS_FORMAT_UCHAR, nullptr) == 0;
    // libvips decodes while it writes, on worker threads: a loader that fails
    // part way (a file cut short) says so in the error buffer, yet the write
    // may still succeed with the rest of the picture missing. So the buffer
    // is cleared just before the pixels are made (what opening the file left
    // there, such as a HEIC reader's probe past the end, does not count) and
    // must still be empty after every pixel has been written.
    vips_error_clear();
    size_t size = 0;
    void* pixels = ok ? vips_image_write_to_memory(bytes, &size) : nullptr;
    const bool complete = pixels && vips_error_buffer()[0] == '\0';
    const int decodedWidth = bytes ? bytes->Xsize : 0, decodedHeight = bytes ? bytes->Ysize : 0;
    for (VipsImage* image : {thumb, rgb, flat, three, bytes})
        if (image) g_object_unref(image);
    if (!complete || size != size_t(decodedWidth) * size_t(decodedHeight) * 3) {
        g_free(pixels);
        *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + VipsError();
        return false;
    }
    picture->width = decodedWidth;
    picture->height = decodedHeight;
    picture->rgb.resize(size);
    const uint8_t* from = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < size; ++i) picture->rgb[i] = from[i];
    g_free(pixels);
    return true;
}

bool CropAndScale(const Picture& source, int width, int height, int shownHeight, Picture* picture, std::string* error) {
    if (!StartVips()) {
        *error = "the picture library cannot start";
        return false;
    }
    // The slot's shape around the centre, on whole pixels.
    const CropRect crop = CoverCrop(source.width, source.height, width, shownHeight);
    const int cropWidth = std::clamp(int(std::floor(crop.width + 0.5)), 1, source.width);
    const int cropHeight = std::clamp(int(std::floor(crop.height + 0.5)), 1, source.height);
    const int left = std::clamp(int(std::floor(crop.left + 0.5)), 0, source.width - cropWidth);
    const int top = std::clamp(int(std::floor(crop.top + 0.5)), 0, source.height - cropHeight);
    std::vector<uint8_t> bytes(source.rgb.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(source.rgb[i]);  // whole values from the decoder
    VipsImage* in =
        vips_image_new_from_memory(bytes.data(), bytes.size(), source.width, source.height, 3, VIPS_FORMAT_UCHAR);
    VipsImage* area = nullptr;
    VipsImage* scaled = nullptr;
    // Lanczos 3 (libvips's default kernel) to width x height: the rows
    // stretched where the slot is drawn squashed.
    const bool ok =
        in && vips_extract_area(in, &area, left, top, cropWidth, cropHeight, nullptr) == 0 &&
        vips_resize(area, &scaled, double(width) / cropWidth, "vscale", double(height) / cropHeight, nullptr) == 0 &&
        scaled->Xsize == width && scaled->Ysize == height && scaled->Bands == 3;
    size_t size = 0;
    void* pixels = ok ? vips_image_write_to_memory(scaled, &size) : nullptr;
    for (VipsImage* image : {in, area, scaled})
        if (image) g_object_unref(image);
    if (!pixels || size != size_t(width) * size_t(height) * 3) {
        g_free(pixels);
        *error = "the picture cannot be scaled: " + VipsError();
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + size);
    g_free(pixels);
    return true;
}

bool LoadUserPicture(const std::string& path, int width, int height, int shownHeight, Picture* picture,
                     std::string* error) {
    Picture source;
    if (!DecodeUserPicture(path, width, height, &source, error)) return false;
    if (CropAndScale(source, width, height, shownHeight, picture, error)) return true;
    *error = path + ": " + *error;
    return false;
}

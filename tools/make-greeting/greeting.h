// greeting: makes the demo's embedded data (pictures, lettering, tune) from
// source, or from the user's own material.
//
// What it makes, one file per resource id (the layouts the demo's decoders rely on):
//   102.xm        the tune, an XM module (the built-in one: 4 channels, 13 patterns,
//                 24 orders; an occasion's: 5 or 6 channels)
//   106.raw       the photo alpha mask, 256 x 256 bytes, no header
//   107.tga       the background, 800 x 600 true colour, bottom row first
//   120..125.tga  the six photos, 256 x 256 true colour
//   126..135.tga  the ten strips of lettering, 5000 x 60 grey (131 colour-mapped)
//   140.txt       the window title, UTF-8 without a newline, 1 to 200 bytes
//
// Call order (tools/make-greeting/main.cpp): build a GreetingInput from the
// command line -> MakeGreeting fills a GreetingFiles list with the parts this
// run makes (every byte in memory, or false and a message naming the file and
// the problem) -> WriteGreeting puts them into the data folder through a
// temporary folder beside it -> GreetingSummary says what changed. The data
// folder itself is the greeting's state: parts a run does not name stay as
// the earlier runs left them.
// Determinism: with no user material every byte depends only on this source
// (the pictures and tunes: see greeting/occasions/occasions.h).
// Not done here: reading the module back for playback (module/), showing it.
#pragma once

#include <signal.h>  // sigset_t: signals held while files move in

#include <cstdint>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"        // the resource ids and names, the title rule, ReadFileLimited
#include "greeting/greeting_rules.h"       // the strips, the photo slots, the pictures' sizes, the tune check
#include "greeting/greeting_tga.h"         // Picture, TrueColourTga, GreyTga: the TGA layouts
#include "greeting/occasions/occasions.h"  // the built-in pictures and tune, the occasions

// One resource file: its name in the data folder and its bytes.
struct GreetingFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The parts of a greeting; each run remakes only the parts its options name.
enum GreetingPart : int { kPartTune, kPartMask, kPartBackground, kPartPhotos, kPartLines, kPartTitle, kPartCount };
// The part's name in messages ("tune", "photos", ...) and its files.
const char* PartName(int part);
std::vector<std::string> PartFiles(int part);

// The user's material; every item is optional. A part the input does not
// name is kept as it is in keepFrom, or made from the built-in greeting when
// it is missing there, when keepFrom is empty, or when reset is set.
struct GreetingInput {
    std::string linesPath;
    std::vector<std::string> photoPaths;  // up to six
    std::string backgroundPath;
    std::string tunePath;
    std::string title;  // the window title (given: titleGiven)
    bool titleGiven = false;
    bool reset = false;
    std::string keepFrom;  // the data folder whose parts are kept
    std::string fontPath;  // the first TrueType font of the lettering
    // An occasion (occasions.h) replaces the background, photos, lines, title
    // and tune with its own, in the language and for the name (empty: none);
    // the user's own parts still replace the occasion's. -1: none.
    int occasion = -1;
    int language = kLanguageEnglish;
    std::string name;
    // Called before each slow step with a short description; may be null.
    void (*progress)(const std::string& step) = nullptr;
};

// ---- pictures: the built-in ones and the occasions' come from
// greeting/occasions/occasions.h; the user's (user_pictures.cpp):
// Decodes a JPEG, PNG, HEIC, WebP, TIFF or GIF upright (EXIF orientation),
// shrunk while loading until its shorter side is the larger of width and
// height. False with a message naming the file.
bool DecodeUserPicture(const std::string& path, int width, int height, Picture* picture, std::string* error);
// Cover-crops a picture around its centre to the shape width x shownHeight
// (greeting_rules.h: CoverCrop) and scales it with libvips (Lanczos 3) to
// width x height (pre-stretched when shownHeight < height). False with a
// message when libvips fails.
bool CropAndScale(const Picture& source, int width, int height, int shownHeight, Picture* picture, std::string* error);
// DecodeUserPicture, then CoverCrop. False with a message.
bool LoadUserPicture(const std::string& path, int width, int height, int shownHeight, Picture* picture,
                     std::string* error);

// ---- lettering (lettering.cpp)
struct Font;
// Reads the first TrueType font of the chain (the Latin face); the fallback
// fonts (Noto, CJK, Symbola) open when a line needs them. Null with a message.
Font* LoadFont(const std::string& path, std::string* error);
void FreeFont(Font* font);
// Width in pixels of one line of lettering; false with a message naming the
// first character that is none (unassigned, private use) or no installed font has.
bool MeasureLine(Font* font, const std::vector<uint32_t>& codePoints, double* width, std::string* error);
// One glyph of a laid-out line: the character it stands for (index among the
// line's code points), its pen position from the line's left end, and which
// font of the chain drew it (0: the first font).
struct LineGlyph {
    size_t character;
    double x;
    int font;
};
// The glyphs of a UTF-8 line left to right as they are drawn (right-to-left
// scripts reversed, mixed runs in bidirectional order). False with a message.
bool LayOutLine(Font* font, const std::string& line, std::vector<LineGlyph>* glyphs, double* width, std::string* error);
// The strip's 5000 x 60 coverage bytes, row 0 at the top, the line centred in
// the slot's room. False with a message when it does not fit.
bool RenderStrip(Font* font, const std::string& line, int slot, std::vector<uint8_t>* coverage, std::string* error);
// The ten built-in greeting lines, in scroll order (slot 1 first).
extern const char* const kDefaultLines[kStripCount];
// Reads one to ten lines of UTF-8 text (blank lines at the end dropped; a
// blank line inside gives an empty strip). False with a message.
bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error);

// ---- tune (tune.cpp; the built-in tune and the occasions': occasions.h)
// True when the bytes are a whole module the demo's loader accepts (the
// greeting's own tune may not be cut short); else a message.
bool CheckWholeTune(const std::vector<uint8_t>& bytes, std::string* error);

// ---- the whole set (greeting.cpp)
// The files of every part the run makes (see GreetingInput), in memory.
// False with a message naming the file and the problem; nothing is written
// either way.
bool MakeGreeting(const GreetingInput& input, std::vector<GreetingFile>* files, std::string* error);
// Writes the files into a temporary folder on outDir's file system (beside
// the resolved folder, or inside it when it is a mount point), then moves each
// into outDir (files whose bytes are unchanged are left alone; the names of
// the others are added to `changed` when it is given). All or nothing: a name
// that cannot take a file refuses the run before anything is written, a move
// that fails puts the old files back, and SIGINT, SIGTERM and SIGHUP are held
// until the folder is whole again (then they act), so the folder is old or
// new and no temporary folder is left. False with a message.
bool WriteGreeting(const std::vector<GreetingFile>& files, const std::string& outDir, std::string* error,
                   std::vector<std::string>* changed = nullptr);
// The one line a successful run prints: the folder, the parts that changed
// and those kept, e.g. "data: changed photos, title; kept tune, photo mask,
// background, lines".
std::string GreetingSummary(const std::string& outDir, const std::vector<std::string>& changed);
// Holds SIGINT, SIGTERM and SIGHUP (they wait, pending) until ReleaseSignals
// puts the previous mask back: around moves that must not stop half-way.
void HoldSignals(sigset_t* previous);
void ReleaseSignals(const sigset_t* previous);

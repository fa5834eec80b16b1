// occasions: a complete greeting for each of eight occasions (birthday,
// Christmas, New Year, wedding, new baby, congratulations, love, thank you),
// made by code alone: its background, six photos, title and ten lines in ten
// languages (with or without the name of the person it is for) and its tune,
// an arrangement of an old melody that is everyone's, with every sample
// synthesised here. Also the demo's own built-in greeting's pictures and
// tune (DefaultBackground, DefaultPhoto, DefaultTune), which the birthday
// occasion shares.
//
//   int occasion = FindOccasion("christmas");            // -1 when unknown
//   int language = FindLanguage("de");                   // -1 when unknown
//   OccasionWords words = MakeOccasionWords(occasion, language, "Mia");
//   Picture background = OccasionBackground(occasion);   // 800 x 600
//   Picture photo = OccasionPhoto(occasion, slot);       // slot 0..5, 256 x 256
//   std::vector<uint8_t> xm = OccasionTune(occasion);    // a whole XM module
//
// From the maker's WebAssembly, one call per resource (see the C surface at
// the end): GreetingOccasionResource(occasion, language, name, id, &size)
// gives the bytes of resource id exactly as make-greeting --occasion writes
// its file (the tune, the mask, the background and photos as TGA files, the
// title), and for a strip id (126..135) the UTF-8 line that strip letters;
// the caller frees the buffer with free().
//
// Pure pixels and bytes: no files, no fonts, no picture libraries, no state;
// any thread may call anything. The same choices give the same bytes on every
// machine and in the browser: integer maths, a fixed-seed generator, and
// floating point limited to + - * / and sqrt, which IEEE 754 defines exactly
// (sines come from StableSin), no two random numbers drawn within one call's
// arguments (their order is the compiler's choice); the library builds with
// -ffp-contract=off.
// Not done here: lettering the lines (the tool and the page draw them with
// their fonts and check that they fit), writing files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/greeting_tga.h"  // Picture

// The occasions and the languages ------------------------------------------------------
enum : int {
    kOccasionBirthday,
    kOccasionChristmas,
    kOccasionNewYear,
    kOccasionWedding,
    kOccasionNewBaby,
    kOccasionCongratulations,
    kOccasionLove,
    kOccasionThankYou,
    kOccasionCount
};
enum : int {
    kLanguageEnglish,
    kLanguageGerman,
    kLanguageFrench,
    kLanguageSpanish,
    kLanguageItalian,
    kLanguagePortuguese,
    kLanguagePolish,
    kLanguageArabic,
    kLanguageJapanese,
    kLanguageChinese,
    kLanguageCount
};
enum : int { kNameMaxCharacters = 40 };

struct OccasionAbout {
    const char* name;   // "Birthday", "New Year", "Thank you"
    const char* key;    // "birthday", "new-year", "thank-you": the command line's word
    const char* tune;   // what the tune is an arrangement of
    const char* title;  // the tune module's title
};
// occasion 0..kOccasionCount-1.
const OccasionAbout& AboutOccasion(int occasion);
// The occasion a word names: its name or key in any case, with spaces,
// hyphens and underscores alike or left out ("New Year", "new-year",
// "NEWYEAR", "thank_you"); -1 for none.
int FindOccasion(std::string_view word);
// Every key, comma-separated, for a sentence about a wrong word.
std::string OccasionKeys();

// "en", "de", ... "zh" (Chinese, simplified).
const char* LanguageCode(int language);
// The language of a code ("de", "DE", "pt-BR", "zh_CN"); -1 for none.
int FindLanguage(std::string_view code);
// The language of a locale value such as LANG's ("de_DE.UTF-8", "fr_FR@euro");
// -1 for "C", "POSIX", empty or a language without words here.
int LanguageFromLocale(std::string_view locale);
// Every code, comma-separated.
std::string LanguageCodes();

// The words -------------------------------------------------------------------------
// True when the text can be the name a greeting is for: UTF-8, 1 to 40
// characters, no control character, not only spaces. Else false with a
// sentence ("the name is 52 characters long; at most 40 fit the lettering").
bool CheckOccasionName(std::string_view name, std::string* error);
struct OccasionWords {
    std::string title;               // the window title
    std::vector<std::string> lines;  // ten lines, in scroll order
};
// The occasion's title and ten lines in the language; with a name (checked
// by CheckOccasionName, leading and trailing spaces dropped) they greet that
// person, with an empty one they are written without a name.
OccasionWords MakeOccasionWords(int occasion, int language, std::string_view name);

// The pictures ----------------------------------------------------------------------
// The background, 800 x 600: dark along the bottom 60 rows (the lettering)
// and calm where the photos stand.
Picture OccasionBackground(int occasion);
// Photo slot 0..5, 256 x 256, already stretched for the height the slot is
// drawn at (greeting_rules.h: kPhotoSlotDrawnHeight).
Picture OccasionPhoto(int occasion, int slot);
// The photos' alpha mask, 256 x 256 bytes (every greeting has the same).
std::vector<uint8_t> PhotoMask();
// The built-in greeting's (data/): the birthday occasion's pictures.
Picture DefaultBackground();
Picture DefaultPhoto(int slot);

// The tunes -------------------------------------------------------------------------
// The occasion's tune as XM module bytes: the melody in the first channel (the lead),
// its accompaniment in the others; once through is 40 to 120 seconds and the
// order list restarts from the top.
std::vector<uint8_t> OccasionTune(int occasion);
// The built-in greeting's tune (the birthday occasion's).
std::vector<uint8_t> DefaultTune();

// Maths that gives the same bits on every machine ---------------------------------------
double StableSin(double x);
double StableCos(double x);
// A small fixed-seed generator (the 32-bit state advances as an LCG).
struct Random {
    uint32_t state;
};
uint32_t RandomNext(Random* random);  // 0..65535
double RandomUnit(Random* random);    // 0 <= value < 1
double RandomRange(Random* random, double low, double high);

// The C surface, for the maker's WebAssembly -------------------------------------------
extern "C" {
int GreetingOccasionCount(void);
// The occasion's name, key and tune (static strings), or null.
const char* GreetingOccasionName(int occasion);
const char* GreetingOccasionKey(int occasion);
const char* GreetingOccasionTune(int occasion);
// FindOccasion and FindLanguage over NUL-terminated text; -1 for none.
int GreetingFindOccasion(const char* word);
int GreetingFindLanguage(const char* code);
// 1 when the name can be used (CheckOccasionName), else 0 with the sentence in
// message (NUL-terminated, cut to messageSize).
int GreetingCheckOccasionName(const char* name, char* message, int messageSize);
// The bytes of resource id of the occasion's greeting in the language for the
// name (NUL-terminated UTF-8; empty or null: without a name): 102 the tune,
// 106 the mask, 107 the background and 120..125 the photos as TGA files, 140
// the title, 126..135 the line that strip letters (UTF-8, no NUL). The
// buffer comes from malloc (free it with free) and *size is its length; null
// for an unknown occasion, language or id, or a name CheckOccasionName
// refuses.
uint8_t* GreetingOccasionResource(int occasion, int language, const char* name, int id, int* size);
}

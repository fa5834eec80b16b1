// The occasions by name, the languages by code, the name a greeting is for,
// the words with and without it, and the C surface for the maker's page.
#include "greeting/occasions/occasions.h"

#include <algorithm>
#include <cctype>   // isalnum
#include <cstdlib>  // malloc: the C surface's buffers
#include <cstring>

#include "greeting/greeting_data.h"   // DecodeUtf8, the resource ids
#include "greeting/greeting_rules.h"  // kStripSlotResource, kPhotoSlotResource
#include "greeting/occasions/words.h"

// ---- constants

static const OccasionAbout kOccasions[kOccasionCount] = {
    {"Birthday", "birthday", "\"Happy Birthday to You\" (Mildred J. Hill, 1893)", "Happy Birthday"},
    {"Christmas", "christmas", "\"Jingle Bells\" (J. L. Pierpont, 1857), its chorus", "Jingle Bells"},
    {"New Year", "new-year", "\"Auld Lang Syne\" (traditional)", "Auld Lang Syne"},
    {"Wedding", "wedding", "the Bridal Chorus from Wagner's \"Lohengrin\" (1850)", "Bridal Chorus (Lohengrin)"},
    {"New baby", "new-baby", "Brahms' Lullaby (op. 49 no. 4, 1868)", "Brahms' Lullaby"},
    {"Congratulations", "congratulations", "\"Ode to Joy\" from Beethoven's ninth symphony (1824)", "Ode to Joy"},
    {"Love", "love", "Beethoven's \"Fur Elise\" (published 1867), its opening", "Fur Elise"},
    {"Thank you", "thank-you", "\"Thank You\", a melody of our own (wobix, 2027)", "Thank You (wobix)"},
};

// The position is the language number. FindLanguage folds only its input before comparing, so the
// entries must be lower case, two letters each, with one for each language.
static const char* const kLanguageCodes[kLanguageCount] = {"en", "de", "fr", "es", "it", "pt", "pl", "ar", "ja", "zh"};

// ---- helpers

// Lower case ASCII with spaces, hyphens and underscores left out.
static std::string Folded(std::string_view word) {
    // "New-Year", "new_year" and "NEW YEAR" all become "newyear". Bytes outside A to Z are kept as
    // they are, whatever the C locale.
    std::string folded;
    for (char c : word) {
        if (c == ' ' || c == '-' || c == '_') continue;
        folded += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return folded;
}

// The name without the spaces around it.
static std::string_view Trimmed(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    // The result is a view into the caller's text, not a copy, so that text must outlive it.
    // Spaces inside the name stay.
    return name;
}

// Replaces the first "{name}", 6 characters long; a text without it comes back unchanged. The
// inserted name is not searched again.
static std::string WithName(const char* text, std::string_view name) {
    std::string out = text;
    const size_t at = out.find("{name}");
    if (at != std::string::npos) out.replace(at, 6, name);
    return out;
}

// ---- public functions

const OccasionAbout& AboutOccasion(int occasion) {
    // A number out of range gives the first row, since a reference has no way to say "none". The C
    // functions below return nullptr instead.
    return kOccasions[occasion >= 0 && occasion < kOccasionCount ? occasion : 0];
}

// Matches the key or the display name after folding both sides; -1 means no match.
int FindOccasion(std::string_view word) {
    const std::string folded = Folded(word);
    if (folded.empty()) return -1;
    for (int occasion = 0; occasion < kOccasionCount; ++occasion)
        if (folded == Folded(kOccasions[occasion].key) || folded == Folded(kOccasions[occasion].name)) return occasion;
    return -1;
}

std::string OccasionKeys() {
    std::string keys;
    for (const OccasionAbout& about : kOccasions) keys += std::string(keys.empty() ? "" : ", ") + about.key;
    return keys;
}

const char* LanguageCode(int language) {
    return kLanguageCodes[language >= 0 && language < kLanguageCount ? language : 0];
}

// The region or script is checked for form only and then ignored: "pt-BR" and "pt" both give 5.
int FindLanguage(std::string_view code) {
    // Two letters, or two letters, a hyphen or underscore and a region or
    // script of two to four letters or digits ("pt-BR", "zh_CN", "zh-Hans").
    if (code.size() != 2 && (code.size() < 5 || code.size() > 7 || (code[2] != '-' && code[2] != '_'))) return -1;
    // Index 2 is the separator, already checked above; for a two-letter code the loop does not
    // run. The cast matters because isalnum is undefined for negative char values.
    for (size_t i = 3; i < code.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(code[i]))) return -1;
    const std::string folded = Folded(code.substr(0, 2));
    for (int language = 0; language < kLanguageCount; ++language)
        if (folded == kLanguageCodes[language]) return language;
    return -1;
}

// Cuts off the encoding or modifier: "de_DE.UTF-8" becomes "de_DE" and gives 1. With neither
// present, end is npos and the whole text is used. "C" is too short and gives -1.
int LanguageFromLocale(std::string_view locale) {
    const size_t end = locale.find_first_of(".@");
    return FindLanguage(locale.substr(0, end));
}

std::string LanguageCodes() {
    std::string codes;
    for (const char* code : kLanguageCodes) codes += std::string(codes.empty() ? "" : ", ") + code;
    return codes;
}

// Writes to error only when it returns false. The order matters: the character checks need decoded
// text, and the length is judged last, on the trimmed name.
bool CheckOccasionName(std::string_view name, std::string* error) {
    std::vector<uint32_t> codePoints;
    if (!DecodeUtf8(name, &codePoints)) {
        *error = "the name is not UTF-8 text";
        return false;
    }
    // Looks at the untrimmed name, so a tab is refused even at the ends, where Trimmed would have
    // dropped it.
    for (uint32_t c : codePoints)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            *error = "the name holds a control character (such as a line break)";
            return false;
        }
    const std::string_view trimmed = Trimmed(name);
    if (trimmed.empty()) {
        *error = "the name is empty";
        return false;
    }
    // Spaces around the name do not count towards the limit. The result needs no check, as cutting
    // spaces off valid UTF-8 leaves valid UTF-8.
    DecodeUtf8(trimmed, &codePoints);
    if (codePoints.size() > size_t(kNameMaxCharacters)) {
        *error = "the name is " + std::to_string(codePoints.size()) + " characters long; at most " +
                 std::to_string(int(kNameMaxCharacters)) + " fit the lettering";
        return false;
    }
    return true;
}

// A blank name selects the title without a name. The name is not validated here;
// GreetingOccasionResource does that before calling.
OccasionWords MakeOccasionWords(int occasion, int language, std::string_view name) {
    const OccasionText& text = TextOf(occasion, language);
    const std::string_view trimmed = Trimmed(name);
    const bool named = !trimmed.empty();
    OccasionWords words;
    words.title = named ? WithName(text.titleNamed, trimmed) : text.title;
    const std::string mark = TitleMark(occasion);
    // The first line is built around the title and the others follow in table order.
    // GreetingOccasionResource uses the strip slot as an index into these lines, so their order
    // and number matter.
    words.lines.push_back(mark + "  " + words.title + "  " + mark + "  " + text.firstTail);
    for (const char* line : text.rest) words.lines.push_back(line);
    return words;
}

// ---- the C surface

extern "C" {

int GreetingOccasionCount(void) {
    return kOccasionCount;
}

// The text is static and must not be freed; the same goes for the key and the tune below.
const char* GreetingOccasionName(int occasion) {
    return occasion >= 0 && occasion < kOccasionCount ? kOccasions[occasion].name : nullptr;
}

const char* GreetingOccasionKey(int occasion) {
    return occasion >= 0 && occasion < kOccasionCount ? kOccasions[occasion].key : nullptr;
}

const char* GreetingOccasionTune(int occasion) {
    return occasion >= 0 && occasion < kOccasionCount ? kOccasions[occasion].tune : nullptr;
}

// A null pointer must be caught here, because building a string_view from one is undefined.
int GreetingFindOccasion(const char* word) {
    return word ? FindOccasion(word) : -1;
}

int GreetingFindLanguage(const char* code) {
    return code ? FindLanguage(code) : -1;
}

// A null name counts as empty and fails. On success the message becomes an empty string.
int GreetingCheckOccasionName(const char* name, char* message, int messageSize) {
    std::string error;
    const bool good = CheckOccasionName(name ? name : "", &error);
    if (message && messageSize > 0) {
        // One byte is kept for the closing zero: a buffer of 9 gets "the name" from "the name is
        // empty".
        const size_t size = std::min(error.size(), size_t(messageSize - 1));
        std::memcpy(message, error.data(), size);
        message[size] = 0;
    }
    return good ? 1 : 0;
}

// Returns a malloc buffer that the caller owns and must free, or nullptr. The size is set to 0
// first, so it holds on each early return.
uint8_t* GreetingOccasionResource(int occasion, int language, const char* name, int id, int* size) {
    if (size) *size = 0;
    if (occasion < 0 || occasion >= kOccasionCount || language < 0 || language >= kLanguageCount) return nullptr;
    const std::string_view person = name ? name : "";
    std::string ignored;
    // A blank name is let through to get the general words; CheckOccasionName alone would refuse
    // it as empty.
    if (!Trimmed(person).empty() && !CheckOccasionName(person, &ignored)) return nullptr;
    std::vector<uint8_t> bytes;
    if (id == kResourceTune) {
        bytes = OccasionTune(occasion);
    } else if (id == kResourceMask) {
        bytes = PhotoMask();
    } else if (id == kResourceBackground) {
        bytes = TrueColourTga(OccasionBackground(occasion));
    } else if (id == kResourceTitle) {
        const std::string title = MakeOccasionWords(occasion, language, person).title;
        bytes.assign(title.begin(), title.end());
    } else {
        for (int slot = 0; slot < kPhotoCount; ++slot)
            if (id == kPhotoSlotResource[slot]) bytes = TrueColourTga(OccasionPhoto(occasion, slot));
        for (int slot = 0; slot < kStripCount; ++slot)
            if (id == kStripSlotResource[slot]) {
                // The line is copied because the words it belongs to are a temporary that ends
                // with this statement.
                const std::string line = MakeOccasionWords(occasion, language, person).lines[size_t(slot)];
                bytes.assign(line.begin(), line.end());
            }
        // An id that matched no slot ends here with nothing filled in.
        if (bytes.empty()) return nullptr;
    }
    // malloc(0) may return null, which would look like a failure, so at least one byte is asked
    // for.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!buffer) return nullptr;
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (size) *size = int(bytes.size());
    return buffer;
}
}

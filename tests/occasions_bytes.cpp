// Prints one line per resource of every occasion's greeting: its id, size and
// a hash of its bytes (the pictures and tune once, the words in every
// language with and without a name). Built natively and with emscripten by
// tests/occasions_wasm_check.sh: the two must print the same.
#include <cstdio>
#include <cstdlib>

#include "greeting/occasions/occasions.h"

// FNV-1a over the bytes.
static unsigned long long Hash(const uint8_t* bytes, int size) {
    unsigned long long hash = 1469598103934665603ull;
    for (int i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

static void Print(int occasion, int language, const char* name, int id) {
    int size = 0;
    uint8_t* bytes = GreetingOccasionResource(occasion, language, name, id, &size);
    std::printf("%s %d \"%s\" %d: %d bytes, %016llx\n", GreetingOccasionKey(occasion), language, name, id, size,
                Hash(bytes, size));
    std::free(bytes);
}

int main() {
    for (int occasion = 0; occasion < GreetingOccasionCount(); ++occasion) {
        for (int id : {102, 106, 107, 120, 121, 122, 123, 124, 125}) Print(occasion, 0, "", id);
        for (int language = 0; language < kLanguageCount; ++language)
            for (const char* name : {"", "Mia"})
                for (int id : {126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 140}) Print(occasion, language, name, id);
    }
    return 0;
}

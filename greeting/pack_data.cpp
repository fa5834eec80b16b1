// greeting-pack-data: prints the page's data text (the data block of a data
// folder, gzip and base64) for putting into the greeting page.
//   greeting-pack-data DATA_DIR > text
#include <cstdio>
#include <string>

#include "greeting/greeting_page.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("-", 0) == 0) {
        std::fputs("usage: greeting-pack-data DATA_DIR\n",
                   argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
        return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    std::vector<DataEntry> entries;
    std::string text, error;
    if (!ReadDataFolder(argv[1], &entries, &error) || !EncodePageData(entries, &text, &error)) {
        std::fprintf(stderr, "greeting-pack-data: %s\n", error.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

// The check of a tune the user brings: whole, and one the demo's loader takes.
#include "tools/make-greeting/greeting.h"

bool CheckWholeTune(const std::vector<uint8_t>& bytes, std::string* error) {
    TuneCheck info;
    if (!CheckTune(bytes.data(), bytes.size(), &info, error)) return false;
    // The player plays a cut module as far as it goes; the greeting's own tune must be whole.
    if (!info.warning.empty()) {
        *error = "the module loader refuses it: it is cut short in " + info.warning;
        return false;
    }
    return true;
}

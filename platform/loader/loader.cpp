// The loader on Linux: dlopen and dlsym.
#include "platform/loader.h"

#include <dlfcn.h>

// Public functions -----------------------------------------------------------

bool LoadLibraryFunctions(const char* file, const char* const* names, LibraryFunction* functions, int32_t count) {
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    for (int32_t i = 0; i < count; i++) {
        void* found = dlsym(library, names[i]);
        if (!found) {
            // These would dangle after dlclose; a miss at i = 2 clears entries 0 and 1.
            for (int32_t j = 0; j < i; j++) functions[j] = nullptr;
            dlclose(library);
            return false;
        }
        functions[i] = reinterpret_cast<LibraryFunction>(found);
    }
    // The handle is dropped without dlclose, so the library stays loaded and the pointers stay
    // valid.
    return true;
}

/*
 * Opens a library with dlopen and resolves the requested symbols in order, giving up at the first
 * one missing.
 */
#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

namespace rc {

bool OpenSharedLibrary(const char* file, const char* const* names, void** addresses, std::size_t count, std::string& why) {
    void* lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        addresses[i] = dlsym(lib, names[i]);
        if (!addresses[i]) {
            why = std::string(file) + " has no " + names[i];
            // Entries already written to `addresses` stay there and must not be used after a false
            // return.
            dlclose(lib);
            return false;
        }
    }
    return true;
}

}  // namespace rc

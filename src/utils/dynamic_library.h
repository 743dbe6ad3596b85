// Libraries opened when first needed (dlopen) rather than linked, so the window starts without them.
#pragma once

#include <dlfcn.h>

namespace optiloom {

// Looks name up in the opened library (and the libraries it depends on) into function; found stays true only
// while every symbol asked for so far is there.
template <class F> void LookUpSymbol(void* library, const char* name, F& function, bool& found) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    found = found && function != nullptr;
}

} // namespace optiloom

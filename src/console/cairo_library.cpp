/*
 * Opens cairo at run time and fills its table of function pointers, all or nothing: either each
 * function is found and the handle is kept, or the table is cleared and the reason stays in
 * error_. Cairo makes the one shared object on its first call.
 */
#include "console/cairo_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace kalmira::console {

CairoLibrary::CairoLibrary(const char* name) : name_(name) {
  ::dlerror();
  // RTLD_NOW makes an unresolvable symbol fail here rather than at a later drawing call.
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : name_ + ": cannot be opened";
    return;
  }
  // A function the library lacks makes the whole library unusable: no call can then
  // reach a null pointer.
#define KALMIRA_CAIRO_RESOLVE(fn)                                                     \
  if (error_.empty()) {                                                               \
    ::dlerror();                                                                      \
    void* symbol = ::dlsym(handle, "cairo_" #fn);                                     \
    if (symbol == nullptr) {                                                          \
      const char* why = ::dlerror();                                                  \
      error_ = why != nullptr ? why : name_ + ": no function cairo_" #fn;             \
    } else {                                                                          \
      functions_.fn = reinterpret_cast<decltype(functions_.fn)>(symbol);              \
    }                                                                                 \
  }
  // After the first failure the remaining names are skipped, so error_ keeps the first reason.
  KALMIRA_CAIRO_FUNCTIONS(KALMIRA_CAIRO_RESOLVE)
#undef KALMIRA_CAIRO_RESOLVE
  if (!error_.empty()) {
    functions_ = CairoFunctions{};
    ::dlclose(handle);
    return;
  }
  handle_ = handle;
}

CairoLibrary::~CairoLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

std::string CairoLibrary::Missing(std::string_view what) const {
  return std::string(what) + " needs the cairo library (" + name_ + "): " + error_;
}

// A failed opening is kept too: later calls get the same object and its error, with no second try.
const CairoLibrary& Cairo() {
  static std::once_flag once;
  static std::optional<CairoLibrary> library;
  std::call_once(once, [] { library.emplace(); });
  return *library;
}

}  // namespace kalmira::console

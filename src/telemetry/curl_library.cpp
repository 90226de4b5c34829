/*
 * Loads libcurl at run time with dlopen, resolves the entry points the poster calls into a
 * CurlLibrary, and runs curl_global_init. OpenCurlLibrary caches the result in a function-local
 * static, so loading happens at most once per process and a failure is remembered as nullptr.
 */
#include "telemetry/curl_library.hpp"

#include <dlfcn.h>

#include <memory>

namespace zentrix {

namespace {

template <class Function>
bool Resolve(void* handle, const char* name, Function& function) {
  // dlsym returns void*, which is cast to the exact pointer type of the field being filled.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

std::unique_ptr<CurlLibrary> LoadCurlLibrary() {
  // Kept open for the life of the process: transfers may still run at exit.
  void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<CurlLibrary>();
  const bool complete = Resolve(handle, "curl_global_init", library->global_init) &&
                        Resolve(handle, "curl_easy_init", library->easy_init) &&
                        Resolve(handle, "curl_easy_setopt", library->easy_setopt) &&
                        Resolve(handle, "curl_easy_perform", library->easy_perform) &&
                        Resolve(handle, "curl_easy_cleanup", library->easy_cleanup) &&
                        Resolve(handle, "curl_slist_append", library->slist_append) &&
                        Resolve(handle, "curl_slist_free_all", library->slist_free_all);
  // The && chain stops at the first missing symbol, so global set-up is called only when all seven
  // resolved.
  if (!complete || library->global_init(CURL_GLOBAL_ALL) != CURLE_OK) return nullptr;
  return library;
}

}  // namespace

const CurlLibrary* OpenCurlLibrary() {
  // The language runs this initializer once even with concurrent first callers. A nullptr result
  // is cached as well, so a failed load is never retried.
  static const std::unique_ptr<CurlLibrary> library = LoadCurlLibrary();
  return library.get();
}

}  // namespace zentrix

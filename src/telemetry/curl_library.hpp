#pragma once
// libcurl, opened by its soname when the first record is posted rather than
// linked: importing the module then loads neither it nor the thirty-odd
// libraries it pulls in, and usage records are off unless an endpoint is set.
#include <curl/curl.h>

namespace zentrix {

// The entry points the poster calls, resolved from the opened library.
struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The soname opened: the ABI the build's headers describe.
inline constexpr const char* kCurlSoname = "libcurl.so.4";

// Opens the library and runs its global set-up once per process, on first
// call; later calls return the same answer. nullptr when it cannot be opened
// or lacks an entry point: records are then dropped, as unsendable ones are.
const CurlLibrary* OpenCurlLibrary();

}  // namespace zentrix

/*
 * Sends one JSON text as a blocking HTTPS POST through a libcurl function table obtained from
 * OpenCurlLibrary. PostJson takes the table, an easy handle and a header list in that order, and
 * gives up silently at the first step that fails. unique_ptr deleters return the handle and the
 * list to that same table on every exit. The header list and the text are handed to libcurl by
 * pointer, so both must stay alive until easy_perform returns; both outlive that call.
 */
#include "telemetry/json_poster.hpp"

#include <memory>

#include "telemetry/curl_library.hpp"

namespace zentrix {

namespace {

struct EasyHandleRelease {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct HeaderListRelease {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleRelease>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListRelease>;

constexpr const char* kHeaders[] = {"Content-Type: application/json", "Accept: application/json",
                                    "charset: utf-8"};

// slist_append returns null on failure and leaves the list it was given untouched, so that partial
// list is freed here, and a null HeaderList tells the caller to give up.
HeaderList MakeHeaderList(const CurlLibrary& curl) {
  curl_slist* list = nullptr;
  for (const char* header : kHeaders) {
    curl_slist* longer = curl.slist_append(list, header);
    if (longer == nullptr) {
      curl.slist_free_all(list);
      return HeaderList(nullptr, HeaderListRelease{&curl});
    }
    list = longer;
  }
  return HeaderList(list, HeaderListRelease{&curl});
}

// Sets every transfer option; false at the first one libcurl refuses.
bool ConfigureTransfer(const CurlLibrary& curl, CURL* handle, const TelemetryEndpoint& endpoint,
                       const std::string& text, curl_slist* headers) {
  // The && chain stops at the first refused option. Because the body size is given, libcurl sends
  // exactly text.size() bytes rather than measuring a C string.
  bool ok = curl.easy_setopt(handle, CURLOPT_URL, endpoint.url.c_str()) == CURLE_OK &&
            // The records carry host and user names: they travel over TLS only,
            // redirects included.
            curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_TIMEOUT, 30L) == CURLE_OK &&
            // Worker threads must not receive libcurl's time-out signals.
            curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(text.size())) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_POSTFIELDS, text.c_str()) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardResponse) == CURLE_OK;
  // Without a CA file, libcurl verifies against its default trust store.
  if (ok && !endpoint.ca_file.empty())
    ok = curl.easy_setopt(handle, CURLOPT_CAINFO, endpoint.ca_file.c_str()) == CURLE_OK;
  return ok;
}

}  // namespace

std::string DefaultTelemetryEndpoint() { return ZENTRIX_TELEMETRY_ENDPOINT; }

// Returning the full byte count accepts each chunk; libcurl treats any other return as a write
// error and aborts the transfer.
size_t DiscardResponse(char* /*data*/, size_t size, size_t count, void* /*user*/) {
  return size * count;
}

void PostJson(const TelemetryEndpoint& endpoint, const std::string& text) {
  const CurlLibrary* curl = OpenCurlLibrary();
  if (curl == nullptr) return;
  EasyHandle handle(curl->easy_init(), EasyHandleRelease{curl});
  if (!handle) return;
  HeaderList headers = MakeHeaderList(*curl);
  if (!headers) return;
  if (!ConfigureTransfer(*curl, handle.get(), endpoint, text, headers.get())) return;
  curl->easy_perform(handle.get());  // the outcome is not reported to anyone
}

}  // namespace zentrix

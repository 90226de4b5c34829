#include "telemetry/json_poster.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zentrix {

namespace {

void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct EasyHandleRelease {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListRelease {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleRelease>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListRelease>;

constexpr const char* kHeaders[] = {"Content-Type: application/json", "Accept: application/json",
                                    "charset: utf-8"};

HeaderList MakeHeaderList() {
  curl_slist* list = nullptr;
  for (const char* header : kHeaders) {
    curl_slist* longer = curl_slist_append(list, header);
    if (longer == nullptr) {
      curl_slist_free_all(list);
      return nullptr;
    }
    list = longer;
  }
  return HeaderList(list);
}

// Sets every transfer option; false at the first one libcurl refuses.
bool ConfigureTransfer(CURL* handle, const TelemetryEndpoint& endpoint, const std::string& text,
                       curl_slist* headers) {
  bool ok = curl_easy_setopt(handle, CURLOPT_URL, endpoint.url.c_str()) == CURLE_OK &&
            // The records carry host and user names: they travel over TLS only,
            // redirects included.
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L) == CURLE_OK &&
            // Worker threads must not receive libcurl's time-out signals.
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(text.size())) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, text.c_str()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardResponse) == CURLE_OK;
  if (ok && !endpoint.ca_file.empty())
    ok = curl_easy_setopt(handle, CURLOPT_CAINFO, endpoint.ca_file.c_str()) == CURLE_OK;
  return ok;
}

}  // namespace

std::string DefaultTelemetryEndpoint() { return ZENTRIX_TELEMETRY_ENDPOINT; }

size_t DiscardResponse(char* /*data*/, size_t size, size_t count, void* /*user*/) {
  return size * count;
}

void PostJson(const TelemetryEndpoint& endpoint, const std::string& text) {
  InitializeCurlOnce();
  EasyHandle handle(curl_easy_init());
  if (!handle) return;
  HeaderList headers = MakeHeaderList();
  if (!headers) return;
  if (!ConfigureTransfer(handle.get(), endpoint, text, headers.get())) return;
  curl_easy_perform(handle.get());  // the outcome is not reported to anyone
}

}  // namespace zentrix

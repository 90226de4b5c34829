#pragma once
#include <cstddef>
#include <string>

namespace zentrix {

// Where usage records go: an HTTPS URL, and optionally a CA bundle to verify
// the server with in place of the system's trust store.
struct TelemetryEndpoint {
  std::string url;
  std::string ca_file;
};

// The build-time endpoint; empty unless the build names one.
std::string DefaultTelemetryEndpoint();

// Sends one JSON text with one HTTPS POST and waits for the transfer to end
// (at most 30 s). Never reports anything: a text that cannot be sent is
// dropped. Only HTTPS is spoken, for the URL and for every redirect, and the
// peer's certificate and host name are verified.
void PostJson(const TelemetryEndpoint& endpoint, const std::string& text);

// The write callback of the transfer: the response is not used.
size_t DiscardResponse(char* data, size_t size, size_t count, void* user);

}  // namespace zentrix

// The wire form of usage records, against a local HTTPS server with a
// certificate made for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "telemetry/machine_description.hpp"
#include "telemetry/telemetry.hpp"
#include "telemetry/record_server.hpp"

namespace zentrix {
namespace {

using test_support::RecordedRequest;
using test_support::RecordServer;

// Builds a run whose name holds a quote, a backslash, a newline, a tab, a control byte and a
// multi-byte UTF-8 character. The record is valid JSON only if each of these is handled by
// escaping.
CircuitInformation RunNeedingEscapes() {
  CircuitInformation run;
  run.start_time = "2026-01-02 03:04:05.006";
  run.end_time = "2026-01-02 03:04:07.890";
  run.circuit_name = "say \"hi\"\\\n\t\x01 caf\xC3\xA9";  // needs escaping to stay JSON
  run.qubits = 2;
  run.shots = 1024;
  run.threshold = 64;
  // Gate map text for one cx and one h, built by GateMapText.
  run.gate_map = GateMapText(std::map<std::string, int32_t>{{"cx", 1}, {"h", 1}});
  return run;
}

// Position of the header line in the request, or -1.
long HeaderPosition(const RecordedRequest& request, const std::string& line) {
  // Linear search in received order; the returned index is what the ordering checks compare.
  const auto found = std::find(request.headers.begin(), request.headers.end(), line);
  return found == request.headers.end() ? -1 : found - request.headers.begin();
}

// Sends one circuit record over a real TLS connection and compares the received body byte for byte
// with the record built locally.
TEST(TelemetryHttps, PostsTheBatchAsJsonWithItsHeadersInOrder) {
  RecordServer server;
  ASSERT_TRUE(server.Ready());
  RunSettings settings;
  settings.machine.host_name = "host\"name";
  const CircuitInformation run = RunNeedingEscapes();
  {
    // The requests are read only after this Telemetry is destroyed, and the test relies on the
    // send having finished by then.
    Telemetry telemetry(server.HttpsUrl("/v1/telemetry/"), server.CaFile());
    ASSERT_TRUE(telemetry.SendsRecords());
    telemetry.RecordCircuitInformation(run, settings);
  }
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.scheme, "https");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/telemetry/");
  // The expected body is a one-element array around the record, built here with
  // PhysicalMemoryBytes so it matches the live machine.
  EXPECT_EQ(request.body, "[" + CircuitInformationRecord(run, settings, PhysicalMemoryBytes()) + "]");
  EXPECT_TRUE(request.body_is_json) << request.body;

  // Each position is -1 if the header is absent. A missing header therefore fails the GE or GT
  // checks below.
  const long content_type = HeaderPosition(request, "Content-Type: application/json");
  const long accept = HeaderPosition(request, "Accept: application/json");
  const long charset = HeaderPosition(request, "charset: utf-8");
  EXPECT_GE(content_type, 0);
  // Enforces the order Content-Type, then Accept, then charset.
  EXPECT_GT(accept, content_type);
  EXPECT_GT(charset, accept);
  // Content-Length must equal the received body's size in bytes.
  EXPECT_GE(HeaderPosition(request, "Content-Length: " + std::to_string(request.body.size())), 0);
}

struct RedirectCase {
  const char* path;
  // A single entry means the first request's redirect was not followed.
  std::vector<std::string> expected_paths;  // the requests the server sees, in order
};
// Names each parameterised case by its path in the test output.
void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.path; }

class TelemetryRedirect : public ::testing::TestWithParam<RedirectCase> {};

// Every request the server sees must be over HTTPS and carry the same one-record batch, so a
// followed redirect resends the whole body.
TEST_P(TelemetryRedirect, FollowsRedirectsOverHttpsOnly) {
  RecordServer server;
  ASSERT_TRUE(server.Ready());
  {
    Telemetry telemetry(server.HttpsUrl(GetParam().path), server.CaFile());
    telemetry.Push("{\"n\": 1}");
  }
  const std::vector<RecordedRequest> requests = server.Requests();
  std::vector<std::string> paths;
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.scheme, "https") << "a record travelled in plain text";
    EXPECT_EQ(request.body, "[{\"n\": 1}]");
    paths.push_back(request.path);
  }
  EXPECT_EQ(paths, GetParam().expected_paths);
}

// A redirect to another HTTPS path is followed to /v1/telemetry/. A redirect to plain HTTP leaves
// only the first request recorded.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryRedirect,
    ::testing::Values(RedirectCase{"/redirect-to-https", {"/redirect-to-https", "/v1/telemetry/"}},
                      RedirectCase{"/redirect-to-http", {"/redirect-to-http"}}));

struct DroppedCase {
  const char* what;
  const char* certificate_ip;  // the address the server's certificate is made for
  bool trust_server_certificate;
  // Which URL the case sends to: the server's HTTPS port, its plain HTTP port, or port 1 on the
  // loopback address.
  enum { kHttps, kPlainHttp, kClosedPort } target;
};
void PrintTo(const DroppedCase& c, std::ostream* out) { *out << c.what; }

class TelemetryDropped : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(TelemetryDropped, BatchIsDroppedSilently) {
  const DroppedCase& c = GetParam();
  RecordServer server(c.certificate_ip);
  ASSERT_TRUE(server.Ready());
  const std::string url = c.target == DroppedCase::kHttps       ? server.HttpsUrl("/v1/telemetry/")
                          : c.target == DroppedCase::kPlainHttp ? server.HttpUrl("/v1/telemetry/")
                                                                : "https://127.0.0.1:1/v1/telemetry/";
  const auto start = std::chrono::steady_clock::now();
  {
    // Passing no CA file is the untrusted-certificate case.
    Telemetry telemetry(url, c.trust_server_certificate ? server.CaFile() : std::string());
    telemetry.Push("{\"n\": 1}");
  }
  // Each failure must end within 20 seconds, so a dropped batch cannot hold the destructor open
  // indefinitely.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Dropped means nothing reached the recorder at all, including over the plain HTTP port.
  EXPECT_TRUE(server.Requests().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryDropped,
    ::testing::Values(
        DroppedCase{"untrusted certificate", "127.0.0.1", false, DroppedCase::kHttps},
        DroppedCase{"certificate for another host", "127.0.0.2", true, DroppedCase::kHttps},
        DroppedCase{"plain http endpoint", "127.0.0.1", true, DroppedCase::kPlainHttp},
        DroppedCase{"nothing listening", "127.0.0.1", true, DroppedCase::kClosedPort}));

}  // namespace
}  // namespace zentrix

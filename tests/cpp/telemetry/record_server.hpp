/*
 * Spawns the Python recording script as a child process with a fresh temporary folder, then polls
 * that folder for a ports file to learn its HTTPS and plain HTTP ports. Tests send to HttpsUrl or
 * HttpUrl, trust CaFile, and read back what arrived through Requests, which parses one request-N
 * subfolder per request. The destructor writes a stop file, waits about five seconds for the
 * child, kills it if it is still running, and removes the folder. Copying is deleted, so one
 * object alone owns the child and the folder.
 */
#pragma once
// A local HTTPS server (tests/data/telemetry/record_server.py) that records the
// requests it receives, started for one test and stopped when it goes out of scope.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawnp so the script runs with the test process's own environment.
extern char** environ;

namespace zentrix::test_support {

// One request as the script stored it on disk; each text field is the raw file contents, and is
// empty when that file is missing.
struct RecordedRequest {
  std::string scheme, method, path, body;
  std::vector<std::string> headers;  // "Name: value", in the order received
  bool body_is_json = false;
};

class RecordServer {
 public:
  // cert_ip is passed to the script as --cert-ip, while the URLs always name 127.0.0.1. Giving any
  // other address makes the certificate and the host disagree.
  explicit RecordServer(const std::string& cert_ip = "127.0.0.1") {
    std::string pattern = (std::filesystem::temp_directory_path() / "telemetry-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern must be a writable buffer.
    dir_ = mkdtemp(pattern.data());
    const std::string script = std::string(ZENTRIX_TEST_DATA_DIR) + "/telemetry/record_server.py";
    std::vector<std::string> args = {"python3", script, dir_, "--cert-ip", cert_ip};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A spawn failure leaves pid_ at -1. The wait loop and the destructor's shutdown are then
    // skipped, and Ready stays false.
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;

    // Rereads the ports file every 20 ms for up to 30 seconds. The loop ends only once both
    // numbers can be extracted, so a file that is still incomplete is simply read again. If the
    // deadline passes, Ready reports false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      std::ifstream ports(dir_ + "/ports");
      if (ports >> https_port_ >> http_port_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  ~RecordServer() {
    if (pid_ > 0) {
      // Writing the stop file is the shutdown request given to the script. The temporary stream is
      // flushed and closed at the end of this statement.
      std::ofstream(dir_ + "/stop").put('\n');
      int status = 0;
      bool ended = false;
      // Polls without blocking up to 200 times at 25 ms, about five seconds in all. If the child
      // has not ended by then, it is killed, and the blocking waitpid reaps it.
      for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    // The error_code overload keeps cleanup from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  RecordServer(const RecordServer&) = delete;
  RecordServer& operator=(const RecordServer&) = delete;

  // True only once both ports were read; tests assert this before building any URL.
  bool Ready() const { return https_port_ > 0 && http_port_ > 0; }
  std::string HttpsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port_) + path;
  }
  std::string HttpUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
  }
  // The certificate the script writes into the folder; handing it to a client lets that client
  // trust this server.
  std::string CaFile() const { return dir_ + "/cert.pem"; }

  // Every request recorded so far, in arrival order.
  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> requests;
    // Folders are numbered from zero and the scan stops at the first missing index, so the result
    // follows the script's numbering.
    for (int i = 0;; ++i) {
      const std::string folder = dir_ + "/request-" + std::to_string(i);
      if (!std::filesystem::exists(folder)) break;
      RecordedRequest request;
      request.scheme = ReadFile(folder + "/scheme");
      request.method = ReadFile(folder + "/method");
      request.path = ReadFile(folder + "/path");
      request.body = ReadFile(folder + "/body");
      // Only the exact text "1" counts as JSON.
      request.body_is_json = ReadFile(folder + "/body_is_json") == "1";
      std::istringstream lines(ReadFile(folder + "/headers"));
      // One header per line, so a header's vector index is its position in the request.
      for (std::string line; std::getline(lines, line);) request.headers.push_back(line);
      requests.push_back(std::move(request));
    }
    return requests;
  }

 private:
  // Reads in binary so bytes such as \r stay as sent; a file that cannot be opened yields an empty
  // string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::string dir_;
  pid_t pid_ = -1;
  int https_port_ = 0;
  int http_port_ = 0;
};

}  // namespace zentrix::test_support

/*
 * Exercises the Telemetry queue with injected sender functions instead of a network. Records
 * passed to Push are gathered by a background worker and handed to the sender as bracketed,
 * comma-joined text such as "[1,2]". GatedSender holds the worker inside its first transfer, so
 * tests can show that Push never waits for a send and that records queued meanwhile form the next
 * batch. Other tests check per-thread order under concurrent pushes, that a throwing sender loses
 * only its own batch, and that an empty endpoint disables sending.
 */
#include "telemetry/telemetry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zentrix {
namespace {

using namespace std::chrono_literals;

// Records every batch; holds the worker inside the first one until Release(),
// so a test can queue records while a transfer is in flight.
class GatedSender {
 public:
  // Each batch is stored and waiters are woken before the call blocks. The block lasts until
  // Release or 30 seconds, and because released_ stays true, later batches pass straight through.
  Telemetry::BatchSender Sender() {
    return [this](const std::string& batch) {
      std::unique_lock<std::mutex> lock(mutex_);
      batches_.push_back(batch);
      changed_.notify_all();
      changed_.wait_for(lock, 30s, [this] { return released_; });
    };
  }
  // False if fewer than count batches arrive within 10 seconds.
  bool WaitForBatches(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return batches_.size() >= count; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> Batches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> batches_;
  bool released_ = false;
};

struct BatchingCase {
  const char* what;
  std::vector<std::string> pushed_during_transfer;  // "" is the stop request
  std::vector<std::string> expected_batches;
};
void PrintTo(const BatchingCase& c, std::ostream* out) { *out << c.what; }

class TelemetryBatching : public ::testing::TestWithParam<BatchingCase> {};

// Record "0" is pushed first and its transfer is held open. The case's records are pushed
// meanwhile, and the batches that follow must match the expected list.
TEST_P(TelemetryBatching, RecordsQueuedDuringATransferFormTheNextBatch) {
  const BatchingCase& c = GetParam();
  GatedSender sender;
  {
    Telemetry telemetry(sender.Sender());
    telemetry.Push("0");
    ASSERT_TRUE(sender.WaitForBatches(1));
    // The worker is inside a transfer: pushing must not wait for it.
    auto pushing = std::async(std::launch::async, [&] {
      for (const std::string& record : c.pushed_during_transfer) telemetry.Push(record);
    });
    // If Push blocked on the held transfer, this wait would give up after 10 seconds.
    const bool returned = pushing.wait_for(10s) == std::future_status::ready;
    // Release comes before the expectation so the worker is never left blocked when the scope
    // ends.
    sender.Release();
    EXPECT_TRUE(returned) << "Push waited for a transfer";
  }  // destruction stops the worker after what was queued before it
  EXPECT_EQ(sender.Batches(), c.expected_batches) << c.what;
}

// For example, in the second case "1" and "2" queue behind the held [0] transfer and leave
// together as [1,2] once it is released.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryBatching,
    ::testing::Values(
        BatchingCase{"one record is a one-element array", {"1"}, {"[0]", "[1]"}},
        BatchingCase{"records before the stop travel together", {"1", "2", ""}, {"[0]", "[1,2]"}},
        BatchingCase{"a stop taken first sends nothing", {"", "1"}, {"[0]"}},
        BatchingCase{"records behind the stop are never sent", {"1", "", "2"}, {"[0]", "[1]"}}));

// Four threads push 250 numbers each, valued t*1000+i, so every value names its thread and its
// index.
TEST(Telemetry, RecordsFromManyThreadsArriveOnceAndInOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 250;
  std::mutex mutex;
  std::vector<std::string> batches;
  {
    Telemetry telemetry([&](const std::string& batch) {
      std::lock_guard<std::mutex> lock(mutex);
      batches.push_back(batch);
    });
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t)
      pushers.emplace_back([&telemetry, t] {
        for (int i = 0; i < kPerThread; ++i) telemetry.Push(std::to_string(t * 1000 + i));
      });
    for (auto& pusher : pushers) pusher.join();
  }
  std::map<int, std::vector<int>> seen_by_thread;
  for (const std::string& batch : batches) {
    // The smallest batch holds one digit in brackets, three characters.
    ASSERT_GE(batch.size(), 3u);
    ASSERT_EQ(batch.front(), '[');
    ASSERT_EQ(batch.back(), ']');
    std::istringstream items(batch.substr(1, batch.size() - 2));
    for (std::string item; std::getline(items, item, ',');) {
      ASSERT_FALSE(item.empty()) << batch;
      const int value = std::stoi(item);
      // Splits a value back into thread and index; for example, 2017 is thread 2, record 17.
      seen_by_thread[value / 1000].push_back(value % 1000);
    }
  }
  ASSERT_EQ(seen_by_thread.size(), static_cast<size_t>(kThreads));
  for (const auto& [thread, values] : seen_by_thread) {
    ASSERT_EQ(values.size(), static_cast<size_t>(kPerThread)) << "thread " << thread;
    // Each thread's indices must come out exactly 0 to 249 in order, with none lost, repeated or
    // reordered, however the threads interleave across batches.
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(values[i], i) << "thread " << thread;
  }
}

// The sender throws on its first call; the worker must survive and still deliver the second
// record.
TEST(Telemetry, ASenderThatFailsLosesOnlyItsBatch) {
  std::mutex mutex;
  std::condition_variable sent;
  std::vector<std::string> batches;
  {
    Telemetry telemetry([&](const std::string& batch) {
      std::lock_guard<std::mutex> lock(mutex);
      batches.push_back(batch);
      sent.notify_all();
      if (batches.size() == 1) throw std::runtime_error("no network");
    });
    telemetry.Push("1");
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Waits until the first batch has been taken before pushing "2", so the two records cannot
      // share a batch.
      ASSERT_TRUE(sent.wait_for(lock, 10s, [&] { return !batches.empty(); }));
    }
    telemetry.Push("2");
  }
  // The failed batch still appears because the sender stores it before throwing.
  EXPECT_EQ(batches, (std::vector<std::string>{"[1]", "[2]"}));
}

TEST(Telemetry, WithoutAnEndpointNothingIsSent) {
  // An empty endpoint turns sending off; every later Push, including an empty record, must return
  // without error.
  Telemetry telemetry("");
  EXPECT_FALSE(telemetry.SendsRecords());
  telemetry.Push("{\"type\" : \"system_information\"}");
  telemetry.RecordCircuitInformation(CircuitInformation{}, RunSettings{});
  telemetry.Push("");
  telemetry.Push("{}");

  // A build without a configured endpoint keeps every record on the machine.
  if (DefaultTelemetryEndpoint().empty()) {
    // Checked only when the build has no default endpoint; otherwise a default-built Telemetry may
    // send.
    EXPECT_FALSE(Telemetry().SendsRecords());
  }
}

}  // namespace
}  // namespace zentrix

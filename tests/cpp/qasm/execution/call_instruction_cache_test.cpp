// The instructions a thread's program shots keep for their later shots: which
// calls take them, what stays when a shot's notes do not cover its list, and
// how much waits from shot to shot.
#include "qasm/execution/call_instruction_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"

namespace zentrix::qasm_execution {
namespace {

using Cache = CallInstructionCache;
using syntax::ModifierKind;

const auto kAccept = [](const Cache::MadeCall&) { return true; };

// ctrl @ rx(0.5) q[0], q[1] in double precision.
GateApplication ControlledRx() { return {"rx", {{ModifierKind::Ctrl, 1}}, {0.5}, {{0}, {1}}, {}}; }

InstructionPtr MadeInstruction(Gates opcode) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  return instruction;
}

// One shot of `count` instructions made for `application` and kept; the instructions.
std::vector<Instruction*> KeepShot(Cache& cache, const GateApplication& application, size_t count) {
  cache.BeginShot();
  InstructionList list;
  std::vector<Instruction*> made;
  for (size_t k = 0; k < count; ++k) {
    list.push_back(MadeInstruction(GateRx));
    made.push_back(list.back().get());
  }
  Cache::MadeCall call = Cache::MadeCall::Gate(application, true);
  call.bytes = 64 * count;
  call.applications = 1;
  cache.Note(std::move(call), count);
  cache.EndShot(list);
  return made;
}

// A cache that kept one shot of `count` instructions made for ControlledRx(), with the next shot begun.
struct NextShot {
  explicit NextShot(size_t count) : made(KeepShot(cache, call, count)) { cache.BeginShot(); }
  Cache cache;
  GateApplication call = ControlledRx();
  std::vector<Instruction*> made;
  InstructionList list;
};

TEST(CallInstructionCache, OnlyAnEqualCallInTheSamePrecisionTakesTheInstructionsMadeForIt) {
  struct Case {
    const char* what;
    GateApplication application;
    bool double_precision;
    bool taken;
  };
  GateApplication negativeZero = ControlledRx();
  negativeZero.parameters = {-0.0};
  GateApplication zero = ControlledRx();
  zero.parameters = {0.0};
  const auto changed = [](auto change) {
    GateApplication application = ControlledRx();
    change(application);
    return application;
  };
  const std::vector<Case> cases = {
      {"the same call", ControlledRx(), true, true},
      {"another source place", changed([](GateApplication& a) { a.span.line = 7; }), true, true},
      {"single precision", ControlledRx(), false, false},
      {"another word", changed([](GateApplication& a) { a.name = "ry"; }), true, false},
      {"another angle", changed([](GateApplication& a) { a.parameters = {0.25}; }), true, false},
      {"swapped qubits", changed([](GateApplication& a) { a.operands = {{1}, {0}}; }), true, false},
      {"one operand of both qubits", changed([](GateApplication& a) { a.operands = {{0, 1}}; }), true, false},
      {"negctrl", changed([](GateApplication& a) { a.modifiers[0].kind = ModifierKind::Negctrl; }), true, false},
      {"two controls", changed([](GateApplication& a) { a.modifiers[0].count = 2; }), true, false},
      {"no modifier", changed([](GateApplication& a) { a.modifiers.clear(); }), true, false},
  };
  for (const Case& c : cases) {
    NextShot shot(2);
    const int64_t taken = shot.cache.Take({&c.application, 0, c.double_precision}, shot.list, kAccept);
    EXPECT_EQ(taken, c.taken ? 2 : -1) << c.what;
    ASSERT_EQ(shot.list.size(), c.taken ? 2u : 0u) << c.what;
    if (c.taken) {
      EXPECT_EQ(shot.list.front().get(), shot.made.front()) << c.what;
    }
  }
  // Values compare bit for bit: rx(-0.0) is not the call rx(0.0).
  Cache cache;
  KeepShot(cache, zero, 1);
  cache.BeginShot();
  InstructionList list;
  EXPECT_EQ(cache.Take({&negativeZero, 0, true}, list, kAccept), -1);
  // A measurement takes only a measurement's instructions, of the same qubit.
  EXPECT_EQ(cache.Take({nullptr, 0, true}, list, kAccept), -1);
}

TEST(CallInstructionCache, AMeasurementTakesWhatAMeasurementOfTheSameQubitMade) {
  Cache cache;
  cache.BeginShot();
  InstructionList list;
  list.push_back(MadeInstruction(GateMeasure));
  list.push_back(MadeInstruction(GateMeasure));
  cache.Note(Cache::MadeCall::Measurement(2, true), 1);
  cache.Note(Cache::MadeCall::Measurement(0, true), 1);
  const Instruction* ofQubit0 = list.back().get();
  cache.EndShot(list);
  cache.BeginShot();
  InstructionList next;
  EXPECT_EQ(cache.Take({nullptr, 1, true}, next, kAccept), -1);
  EXPECT_EQ(cache.Take({nullptr, 0, true}, next, kAccept), 1);
  EXPECT_EQ(next.front().get(), ofQubit0);
}

TEST(CallInstructionCache, ARefusedTakeMovesNothingAndTheInstructionsStillWait) {
  NextShot shot(3);
  // What fits is asked about what the making spent.
  uint64_t askedBytes = 0;
  uint64_t askedApplications = 0;
  const auto refuse = [&](const Cache::MadeCall& made) {
    askedBytes = made.bytes;
    askedApplications = made.applications;
    return false;
  };
  EXPECT_EQ(shot.cache.Take({&shot.call, 0, true}, shot.list, refuse), -1);
  EXPECT_EQ(askedBytes, 192u);
  EXPECT_EQ(askedApplications, 1u);
  EXPECT_TRUE(shot.list.empty());
  EXPECT_EQ(shot.cache.Take({&shot.call, 0, true}, shot.list, kAccept), 3);
}

TEST(CallInstructionCache, AShotWhoseNotesDoNotCoverItsListKeepsNothing) {
  // The next shot takes the instructions, then appends one that no note covers.
  NextShot shot(2);
  ASSERT_EQ(shot.cache.Take({&shot.call, 0, true}, shot.list, kAccept), 2);
  shot.list.push_back(MadeInstruction(GateH));
  shot.cache.EndShot(shot.list);
  EXPECT_EQ(shot.cache.WaitingInstructions(), 0u);
  EXPECT_EQ(shot.list.size(), 3u);  // left with the shot's circuit
}

TEST(CallInstructionCache, ALongerShotsLaterPassesWaitThroughShorterShots) {
  // A loop of two passes, then shots of one pass, then two passes again: the
  // second pass finds what the first long shot made.
  Cache cache;
  const GateApplication call = ControlledRx();
  cache.BeginShot();
  InstructionList first;
  first.push_back(MadeInstruction(GateRx));
  first.push_back(MadeInstruction(GateRx));
  cache.Note(Cache::MadeCall::Gate(call, true), 1);
  cache.Note(Cache::MadeCall::Gate(call, true), 1);
  cache.EndShot(first);
  for (int shot = 0; shot < 3; ++shot) {
    cache.BeginShot();
    InstructionList list;
    ASSERT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1);
    cache.EndShot(list);
    EXPECT_EQ(cache.WaitingInstructions(), 2u) << shot;
  }
  cache.BeginShot();
  InstructionList list;
  EXPECT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1);
  EXPECT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1);
}

TEST(CallInstructionCache, ARarelyReachedPassWaitsThroughManyShorterShots) {
  // A loop's second pass reached one shot in thirty still finds what it made.
  Cache cache;
  const GateApplication call = ControlledRx();
  const auto runShot = [&](int passes) {
    cache.BeginShot();
    InstructionList list;
    int64_t taken = 0;
    for (int pass = 0; pass < passes; ++pass) {
      const int64_t count = cache.Take({&call, 0, true}, list, kAccept);
      if (count < 0) {
        list.push_back(MadeInstruction(GateRx));
        cache.Note(Cache::MadeCall::Gate(call, true), 1);
      } else {
        taken += count;
      }
    }
    cache.EndShot(list);
    return taken;
  };
  runShot(2);
  for (int shot = 0; shot < 30; ++shot) EXPECT_EQ(runShot(1), 1) << shot;
  EXPECT_EQ(runShot(2), 2);
}

TEST(CallInstructionCache, WhatWaitsStaysWithinTwiceTheLargestShot) {
  // Every shot makes calls no earlier shot made (angles that change from shot
  // to shot): what waits never grows past two shots' instructions, and a call
  // not made again is dropped after some shots.
  Cache cache;
  for (int shot = 0; shot < 40; ++shot) {
    cache.BeginShot();
    InstructionList list;
    for (int k = 0; k < 3; ++k) {
      GateApplication call = ControlledRx();
      call.parameters = {0.01 * (3 * shot + k)};
      list.push_back(MadeInstruction(GateRx));
      cache.Note(Cache::MadeCall::Gate(call, true), 1);
    }
    cache.EndShot(list);
    EXPECT_LE(cache.WaitingInstructions(), 6u) << shot;
  }
  GateApplication firstCall = ControlledRx();
  firstCall.parameters = {0.0};
  cache.BeginShot();
  InstructionList list;
  EXPECT_EQ(cache.Take({&firstCall, 0, true}, list, kAccept), -1);
}

// One shot of `count` equal calls, each noted apart with the one instruction it made.
void KeepEqualCalls(Cache& cache, const GateApplication& application, size_t count) {
  cache.BeginShot();
  InstructionList list;
  for (size_t k = 0; k < count; ++k) {
    list.push_back(MadeInstruction(GateRx));
    cache.Note(Cache::MadeCall::Gate(application, true), 1);
  }
  cache.EndShot(list);
}

TEST(CallInstructionCache, ManyEqualCallsEachFindTheirInstructionsInOneComparison) {
  // A program of thousands of equal lines: a later shot's take compares a
  // waiting group or two, however many equal groups wait or were taken.
  const GateApplication call = ControlledRx();
  for (const size_t count : {size_t{16}, size_t{4096}}) {
    Cache cache;
    KeepEqualCalls(cache, call, count);
    for (int shot = 0; shot < 3; ++shot) {
      cache.BeginShot();
      InstructionList list;
      const uint64_t before = cache.Comparisons();
      for (size_t k = 0; k < count; ++k) ASSERT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1) << count;
      EXPECT_EQ(cache.Take({&call, 0, true}, list, kAccept), -1) << count;
      EXPECT_EQ(cache.Comparisons() - before, count) << count;
      cache.EndShot(list);
      EXPECT_EQ(cache.WaitingInstructions(), count) << count;
    }
  }
}

TEST(CallInstructionCache, EqualGroupsNotTakenForManyShotsLeaveTheOthersTakeable) {
  // Three equal calls, then many shots that make one: two groups age out from
  // among the equal ones that wait, and the one taken every shot still is.
  Cache cache;
  const GateApplication call = ControlledRx();
  KeepEqualCalls(cache, call, 3);
  for (int shot = 0; shot < 70; ++shot) {
    cache.BeginShot();
    InstructionList list;
    ASSERT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1) << shot;
    cache.EndShot(list);
  }
  EXPECT_EQ(cache.WaitingInstructions(), 1u);
  cache.BeginShot();
  InstructionList list;
  EXPECT_EQ(cache.Take({&call, 0, true}, list, kAccept), 1);
  EXPECT_EQ(cache.Take({&call, 0, true}, list, kAccept), -1);
}

}  // namespace
}  // namespace zentrix::qasm_execution

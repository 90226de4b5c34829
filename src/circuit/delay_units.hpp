#pragma once
#include <cstdint>
#include <string>

namespace zentrix {

// Units of a delay, by index: 0 "S", 1 "MS", 2 "US", 3 "NS", 4 "PS", 5 "DT".
// A parameterised delay stores the index as text until its value is bound.

// The index of a unit text, compared after ASCII upper-casing ("us", "Us", "US").
// Any other text throws RunTimeError "Invalid input for \"unit\". Try one of -
// \"s\", \"ms\", \"us\", \"ns\",\"ps\", or , \"dt\".".
int32_t DelayUnitIndex(const std::string& unit);

// value in the unit of that index, in nanoseconds. "DT" counts as milliseconds, and
// so does an index outside the table.
double DelayToNanoseconds(double value, int64_t unit_index);

// Whether a delay of these nanoseconds, truncated toward zero, is a whole count a
// run can wait (int64 nanoseconds): false for anything longer and for nan. The
// readers refuse any other delay, so the writers do not write one.
bool IsWaitableDelay(double nanoseconds);

}  // namespace zentrix

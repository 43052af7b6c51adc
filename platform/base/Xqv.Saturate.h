#pragma once
// Integer arithmetic on values read from documents: lengths and indents come
// from files and streams we do not control, so sums and differences of two
// of them are computed wide and brought back into the int range instead of
// overflowing.
#include <climits>
#include <cstdint>

constexpr int XqvSaturate(std::int64_t aValue) {
  return aValue < INT_MIN ? INT_MIN : aValue > INT_MAX ? INT_MAX : int(aValue);
}

constexpr int XqvSatAdd(int a, int b) { return XqvSaturate(std::int64_t(a) + b); }
constexpr int XqvSatSub(int a, int b) { return XqvSaturate(std::int64_t(a) - b); }

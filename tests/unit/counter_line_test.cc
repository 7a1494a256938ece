// The counter line, kept as ready text whose digits change in place, against
// the line laid out anew for every unit: Read one up a unit (through every
// carry, and past five places), Write and Error now and then, and counts
// that jump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/counter_line.h"

namespace lumo {
namespace {

// "%5d" of v, as the line shows it.
std::string field(int64_t v, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(v));
  return text;
}

// The line for the counts, each as wide as the widest it has shown.
struct Expected {
  int width[3] = {5, 5, 5};
  std::string line(int64_t read, int64_t write, int64_t error) {
    const int64_t v[3] = {read, write, error};
    std::string f[3];
    for (int i = 0; i < 3; ++i) {
      const int digits = static_cast<int>(std::to_string(v[i]).size());
      if (digits > width[i]) width[i] = digits;
      f[i] = field(v[i], width[i]);
    }
    return prefix + "Read:" + f[0] + " ][ Write:" + f[1] + " ][ Error:" + f[2] + ">";
  }
  std::string prefix;
};

// Laid out in place, with a short prefix and with one that makes the line
// longer than 64 bytes.
class CounterLineText : public ::testing::TestWithParam<const char*> {};

TEST_P(CounterLineText, SameTextAsLaidOutAnew) {
  const char* const prefix = GetParam();
  CounterLine line(prefix, ">");
  Expected want;
  want.prefix = prefix;
  int64_t write = 0, error = 0;
  uint32_t x = 7;
  auto check = [&](int64_t read) {
    const std::size_t n = line.lay(read, write, error);
    ASSERT_EQ(std::string(line.text(), n), want.line(read, write, error)) << "read " << read;
  };
  for (int64_t read = 0; read <= 120000; ++read) {
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 5 == 0) ++write;
    if ((x >> 16) % 97 == 0) ++error;
    check(read);
  }
  // Jumps, down and up, and one a unit in between (a wider count keeps its
  // width: the counts of a run only grow).
  for (const int64_t read : {int64_t{1234567}, int64_t{42}, int64_t{43}, int64_t{1239999},
                             int64_t{1240000}, int64_t{12345678}, int64_t{12345679}}) {
    write = read / 3;
    check(read);
  }
}

INSTANTIATE_TEST_SUITE_P(ways, CounterLineText,
                         ::testing::Values("<", "<a prefix of thirty-two bytes.. "));

// A run of lines laid out as the crew's writing lays them: a last digit
// bumped in the run's copy of the line where it can be, any other line laid
// out the line's own way (the copy given back first and taken again after),
// Write and Error bumped after the unit, by one and now and then by two.
class CounterLineRun : public ::testing::TestWithParam<const char*> {};

TEST_P(CounterLineRun, SameTextAsLaidOutAnew) {
  const char* const prefix = GetParam();
  CounterLine line(prefix, ">");
  Expected want;
  want.prefix = prefix;
  CounterLine::Run r;
  int64_t shown[3] = {};
  bool valid = line.run_begins(r, shown);
  bool ready = valid;
  int64_t read = 0, write = 0, error = 0;
  uint32_t x = 7;
  char out[128];
  for (read = 1; read <= 120000; ++read) {
    std::string got;
    if (ready && CounterLine::run_bump(r, 0)) {
      shown[0] = read;
    } else {
      if (valid) line.run_ends(r, shown);
      got.assign(line.text(), line.lay(read, write, error));
      valid = line.run_begins(r, shown);
      ready = valid;
    }
    if (valid) {
      CounterLine::run_store(r, out);
      got.assign(out, static_cast<std::size_t>(r.len));
    }
    ASSERT_EQ(got, want.line(read, write, error)) << "read " << read;
    x = x * 1103515245u + 12345u;
    const int dw = (x >> 16) % 5 == 0 ? 1 + ((x >> 16) % 1015 == 0) : 0;
    const int de = (x >> 16) % 97 == 0 ? 1 : 0;
    write += dw;
    error += de;
    if (!ready) continue;
    if (dw == 1 && CounterLine::run_bump(r, 1))
      shown[1] = write;
    else if (dw != 0)
      ready = false;
    if (de == 1 && CounterLine::run_bump(r, 2))
      shown[2] = error;
    else if (de != 0)
      ready = false;
  }
  // Given back, the line goes on from what the run showed.
  if (valid) line.run_ends(r, shown);
  ASSERT_EQ(std::string(line.text(), line.lay(read, write, error)), want.line(read, write, error));
}

INSTANTIATE_TEST_SUITE_P(prefixes, CounterLineRun,
                         ::testing::Values("<", "<a prefix of thirty-two bytes.. "));

}  // namespace
}  // namespace lumo

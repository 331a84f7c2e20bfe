// Tests that read the built catalogue or the program's assets: skipped in a build without them, but a
// failure wherever the data are required (STELO_REQUIRE_DATA=1, which test.sh sets), so CI never passes
// on tests that did not run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace stelo::test {

// STELO_REQUIRE_DATA is set to anything but "" or "0".
inline bool DataRequired() {
  const char *v = std::getenv("STELO_REQUIRE_DATA");
  return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace stelo::test

// Goes on only when `available`; otherwise skips with the message, or fails with it when the data are
// required. Use it where GTEST_SKIP would go (a test body or SetUp); the message may hold << chains.
#define STELO_NEEDS_DATA(available, message)                                                                   \
  switch (0)                                                                                                   \
  case 0:                                                                                                      \
  default:                                                                                                     \
    if (available)                                                                                             \
      ;                                                                                                        \
    else if (::stelo::test::DataRequired())                                                                    \
      FAIL() << "required data missing (STELO_REQUIRE_DATA is set): " << message;                              \
    else                                                                                                       \
      GTEST_SKIP() << message

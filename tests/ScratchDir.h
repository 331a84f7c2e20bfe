// A scratch directory of the running test: unique to the process and the test, so that tests run in
// parallel (ctest -j) never share or remove each other's files.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace stelo::test {

inline std::filesystem::path ScratchDir(const std::string &stem) {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = stem + "_" + std::to_string(::getpid());
  if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
  for (char &c : name)
    if (c == '/') c = '_'; // parameterised test names
  return std::filesystem::temp_directory_path() / name;
}

} // namespace stelo::test

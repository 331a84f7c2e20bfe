// A scratch program directory for the help tests: files written by name, paths in the program's form.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchDir.h"
#include "foundations/PathUt.h"

namespace stelo {

class HelpScratchDir {
public:
  HelpScratchDir() : root_(test::ScratchDir("help")) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~HelpScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string dir() const { return ProgramPath(root_.string()); }
  std::string path(const std::string &name) const { return dir() + name; }
  void write(const std::string &name, const std::string &bytes) const {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

private:
  std::filesystem::path root_;
};

} // namespace stelo

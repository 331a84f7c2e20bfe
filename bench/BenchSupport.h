// What the benchmarks share: a prompter that shows nothing and the catalogue built beside the program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ui/Prompter.h"

namespace stelo::bench {

// Messages and questions are dropped: a benchmark has nobody to show them to.
class QuietPrompter : public Prompter {
public:
  Answer ask(const std::string &, const std::string &, Icon, Buttons) override { return Answer::Ok; }
  std::optional<std::string> askText(const std::string &, const std::string &, const std::string &, bool) override {
    return std::nullopt;
  }
  std::optional<std::string> chooseDirectory(const std::string &, const std::string &) override { return std::nullopt; }
  std::optional<std::string> chooseOpenFile(const std::string &, const std::string &, const std::string &) override {
    return std::nullopt;
  }
  std::optional<std::string> chooseSaveFile(const std::string &, const std::string &, const std::string &) override {
    return std::nullopt;
  }
};

// The installed instrument catalogue: STELO_CATALOGUE_DIR, else the build's stelo/CGSC/ beside bench/;
// empty when there is none.
inline std::filesystem::path InstalledCatalogueDir() {
  namespace fs = std::filesystem;
  if (const char *env = std::getenv("STELO_CATALOGUE_DIR"); env && *env)
    return fs::is_directory(env) ? fs::path(env) : fs::path();
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path dir = exe.parent_path().parent_path() / "stelo" / "CGSC";
  return fs::is_directory(dir) ? dir : fs::path();
}

} // namespace stelo::bench

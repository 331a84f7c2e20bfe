// Shared fixture of the options store tests: a scratch program and data directory, a fake platform and a scripted prompter.
#pragma once

#include "foundations/PathUt.h"
#include "foundations/Platform.h"
#include "session/Options.h"
#include "ui/Prompter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace stelo::optstest {

namespace fs = std::filesystem;

// A platform whose fallback directory is a scratch path, remembering the login it was asked for.
class ScratchPlatform : public FakePlatform {
public:
  std::string AskedLogin;
  std::string documentsFallbackDir(const std::string &login) override {
    AskedLogin = login;
    return FallbackDir;
  }
};

class OptionsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    static std::mt19937 seed(std::random_device{}());
    root = fs::temp_directory_path() / ("stelo-opts-" + std::to_string(seed()));
    fs::create_directories(root / "pgm");
    fs::create_directories(root / "data");
    platform.ProgramDir = ProgramPath((root / "pgm").string());
    platform.CurrentDir = (root / "data").string();
    platform.FallbackDir = ProgramPath((root / "home").string()) + "KEPO\\STELO\\";
    platform.MediaRoots = {"/media/cdrom/"};
    platform.Zone = {true, "Eastern Standard Time", "Eastern Daylight Time", 300, 0, -60, false};
    store = std::make_unique<OptsObj>(prompter, platform);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  std::string pgmDir() const { return platform.ProgramDir; }
  std::string dataDir() const { return ProgramPath((root / "data").string()); }

  // Names as Init gives them, without reading anything.
  void nameStore(OptsObj &s) {
    s.Opts().ExpectedVersion = "1.500";
    s.Opts().OptsFileName = "OBZ_OPTS.INI";
    s.Opts().BakFileName = "OBZ_OPTS.BAK";
    s.Opts().PgmDir = pgmDir();
    s.Opts().DataDir = dataDir();
  }

  static void writeBytes(const fs::path &p, const std::string &bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string readBytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // An options file of the given record.
  static void writeOpts(const fs::path &p, const OptsRec &rec) { writeBytes(p, OptsFileBytes(rec)); }

  // A record with every default, made by a separate store.
  OptsRec defaults() {
    ScriptedPrompter quiet;
    OptsObj s(quiet, platform);
    nameStore(s);
    s.SetDefaults();
    return s.Opts();
  }

  fs::path root;
  ScratchPlatform platform;
  ScriptedPrompter prompter;
  std::unique_ptr<OptsObj> store;
};

} // namespace stelo::optstest

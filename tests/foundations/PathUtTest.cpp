// Tests of the path helper: program-style paths on a case-sensitive file system, name parts, safe saving.
#include "foundations/PathUt.h"

#include "foundations/StringUt.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace stelo {
namespace {

class PathUtTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("stelo_path_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    dir_ = ProgramPath(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }

  void put(const fs::path &rel, const std::string &bytes) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }
  static std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Names in the directory, to check that no temporary file is left behind.
  std::vector<std::string> names(const fs::path &dir) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  std::string dir_; // root_ in the program's form, with a trailing separator
};

TEST_F(PathUtTest, ProgramPathEndsWithOneSeparator) {
  EXPECT_EQ(ProgramPath("/a/b"), "/a/b/");
  EXPECT_EQ(ProgramPath("/a/b/"), "/a/b/");
  EXPECT_EQ(ProgramPath(""), "");
  EXPECT_EQ(dir_.back(), '/');
}

TEST_F(PathUtTest, ResolvesComponentsIgnoringCase) {
  put("cgsc/Tables/regions.bin", "R");
  put("data/isocz019.dat", "I");
  put("Users/Ann/results.dat", "U");
  struct Case {
    std::string program;  // the program's spelling
    fs::path expected;    // the file on disk
  } cases[] = {
      {dir_ + "CGSC\\TABLES\\REGIONS.BIN", root_ / "cgsc/Tables/regions.bin"},
      {dir_ + "cgsc\\Tables\\regions.bin", root_ / "cgsc/Tables/regions.bin"}, // exact spelling
      {dir_ + "DATA\\ISOCZ019.DAT", root_ / "data/isocz019.dat"},
      {dir_ + "users\\ANN\\Results.Dat", root_ / "Users/Ann/results.dat"},
      {dir_ + "CGSC\\TABLES\\", root_ / "cgsc/Tables/"},                      // a directory, trailing separator kept
      {dir_ + "cgsc/TABLES\\regions.BIN", root_ / "cgsc/Tables/regions.bin"}, // mixed separators
  };
  for (const Case &c : cases) {
    std::string native = NativePath(c.program);
    EXPECT_EQ(native, c.expected.string()) << c.program;
    EXPECT_TRUE(fs::exists(native)) << c.program;
  }
  EXPECT_TRUE(FileExists(dir_ + "CGSC\\TABLES\\REGIONS.BIN"));
  EXPECT_FALSE(FileExists(dir_ + "CGSC\\TABLES\\"));
  EXPECT_TRUE(DirectoryExists(dir_ + "CGSC\\TABLES\\"));
  EXPECT_TRUE(DirectoryExists(dir_ + "users\\ann"));
  EXPECT_FALSE(DirectoryExists(dir_ + "DATA\\ISOCZ019.DAT"));
}

TEST_F(PathUtTest, MissingPartsAreKeptAsWritten) {
  put("Users/readme.txt", "x");
  struct Case {
    std::string program;
    fs::path expected;
  } cases[] = {
      {dir_ + "USERS\\Bob\\NEW.TXT", root_ / "Users/Bob/NEW.TXT"}, // existing part resolved, the rest as given
      {dir_ + "USERS\\NEW.TXT", root_ / "Users/NEW.TXT"},          // a new file in an existing folder
      {dir_ + "NOPE\\users\\x", root_ / "NOPE/users/x"},           // nothing below a missing part is searched
      {"relative\\name.dat", "relative/name.dat"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(NativePath(c.program), c.expected.string()) << c.program;
  EXPECT_FALSE(FileExists(dir_ + "USERS\\NEW.TXT"));
  EXPECT_FALSE(DirectoryExists(dir_ + "NOPE\\"));

  // Writing through the resolved name lands in the existing folder, not in a new "USERS".
  ASSERT_EQ(WriteFileAtomically(dir_ + "USERS\\NEW.TXT", "new"), 0);
  EXPECT_EQ(slurp(root_ / "Users/NEW.TXT"), "new");
  EXPECT_FALSE(fs::exists(root_ / "USERS"));
}

TEST_F(PathUtTest, SeveralCaseVariantsPreferTheExactOneElseTheFirstByName) {
  put("a/Star.dat", "1");
  put("a/star.dat", "2");
  EXPECT_EQ(NativePath(dir_ + "a\\star.dat"), (root_ / "a/star.dat").string());
  EXPECT_EQ(NativePath(dir_ + "a\\STAR.DAT"), (root_ / "a/Star.dat").string()); // "S" sorts before "s"
}

TEST(PathUtNames, PartsOfProgramAndNativeNames) {
  struct Case {
    const char *path, *name, *dir, *ext;
    bool hasDir;
  } cases[] = {
      {"C:\\STELO\\DATA\\HD.DAT", "HD.DAT", "C:\\STELO\\DATA\\", ".DAT", true},
      {"/home/u/stelo/hd.dat", "hd.dat", "/home/u/stelo/", ".dat", true},
      {"HD.DAT", "HD.DAT", "", ".DAT", false},
      {"C:HD.DAT", "HD.DAT", "C:", ".DAT", true},
      {"DIR.X\\NOEXT", "NOEXT", "DIR.X\\", "", true},
      {"a/b\\c.tar.gz", "c.tar.gz", "a/b\\", ".gz", true},
      {"Users\\", "", "Users\\", "", true},
      {"", "", "", "", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(HasDirectory(c.path), c.hasDir) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("C:\\A\\OBZ_OPTS.INI", ".BAK"), "C:\\A\\OBZ_OPTS.BAK");
  EXPECT_EQ(ChangeFileExt("DIR.X\\NOEXT", ".TXT"), "DIR.X\\NOEXT.TXT");
  EXPECT_EQ(ChangeFileExt("spec.ssp", ""), "spec");
}

TEST_F(PathUtTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  put("OBZ_OPTS.INI", "old contents");
  std::string bytes("new\0bytes\r\n", 11);
  EXPECT_EQ(WriteFileAtomically(dir_ + "obz_opts.ini", bytes), 0);
  EXPECT_EQ(slurp(root_ / "OBZ_OPTS.INI"), bytes);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"OBZ_OPTS.INI"}));

  std::string back;
  EXPECT_EQ(ReadFileBytes(dir_ + "OBZ_OPTS.INI", back), 0);
  EXPECT_EQ(back, bytes);
}

TEST_F(PathUtTest, FailedWriteKeepsTheOldFile) {
  put("keep.dat", "precious");
  // Running as root, permissions do not stop us; a "directory" that is a regular file does.
  int io = WriteFileAtomically(dir_ + "keep.dat\\inner.dat", "x");
  EXPECT_EQ(io, 3);
  EXPECT_EQ(IOErrorText(io), "Path Not Found!");
  EXPECT_EQ(slurp(root_ / "keep.dat"), "precious");

  // The rename fails when the target is a directory: the temporary file is removed again.
  fs::create_directories(root_ / "adir" / "sub");
  EXPECT_NE(WriteFileAtomically(dir_ + "adir", "x"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "adir"));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"adir", "keep.dat"}));

  EXPECT_EQ(WriteFileAtomically(dir_ + "missing\\x.dat", "x"), 2);
}

TEST_F(PathUtTest, CopyForBackups) {
  put("OBZ_RADI.INI", std::string("radio\0options", 13));
  put("OBZ_RADI.BAK", "stale");
  int io = -1;
  EXPECT_TRUE(CopyFileBytes(dir_ + "obz_radi.ini", dir_ + "OBZ_RADI.BAK", &io));
  EXPECT_EQ(io, 0);
  EXPECT_EQ(slurp(root_ / "OBZ_RADI.BAK"), std::string("radio\0options", 13));

  EXPECT_FALSE(CopyFileBytes(dir_ + "NONE.INI", dir_ + "OBZ_RADI.BAK", &io));
  EXPECT_EQ(io, 2);
  EXPECT_EQ(slurp(root_ / "OBZ_RADI.BAK"), std::string("radio\0options", 13)); // untouched
  std::string bytes = "junk";
  EXPECT_EQ(ReadFileBytes(dir_ + "NONE.INI", bytes), 2);
  EXPECT_TRUE(bytes.empty());
}

} // namespace
} // namespace stelo

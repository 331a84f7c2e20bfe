// Tests of the options file "OBZ_OPTS.INI": the byte layout, reading, writing, backups and bad files.
#include "session/OptionsTestSupport.h"

#include "foundations/BinaryIO.h"

#include <cstring>

namespace stelo::optstest {
namespace {

const std::string kInvalidTail = " is Invalid.\r\nProgram will continue with defaults or alternative file.\r\n\r\n";

// Little-endian helpers that build the file by hand, independent of the program's writer.
void putStr(std::string &buf, size_t at, const std::string &text) {
  buf[at] = static_cast<char>(text.size());
  std::memcpy(&buf[at + 1], text.data(), text.size());
}
void putBytes(std::string &buf, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) buf[at++] = static_cast<char>(b);
}

class OptionsFile : public OptionsFixture {
protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    nameStore(*store);
    store->SetDefaults();
  }
  fs::path optsPath() const { return root / "data" / "OBZ_OPTS.INI"; }
  std::string optsName() const { return dataDir() + "OBZ_OPTS.INI"; }
};

TEST_F(OptionsFile, FieldsAtTheDocumentedOffsets) {
  std::string buf(kOptsFileSize, '\0');
  putStr(buf, 0, "1.500");
  putStr(buf, 72, "LOGO.BMP");
  putStr(buf, 216 + 7 * 72, "HR.BMP");       // ExerciseBmp[7]
  putStr(buf, 3096, "CL.DAT");               // ClstrList
  putStr(buf, 3168, "D:\\CGSC\\");           // CGSCPath
  putStr(buf, 7264, "http://nvo.test/");     // NVOURL
  putStr(buf, 7520, ".XYZ");                 // SpExt
  putBytes(buf, 7525, {2});                  // OrbFlKind
  putBytes(buf, 7526, {0x00, 0x00, 0x20, 0x40}); // FndrFld 2.5
  putBytes(buf, 7558, {0x00, 0x00, 0xC0, 0x3F}); // SlwTmr 1.5
  putStr(buf, 7562, "Scope A");              // Scopes[0].Name
  putBytes(buf, 7562 + 45, {7, 9, 11});      // MinAlloc, MaxAlloc, ReapWait
  putStr(buf, 7562 + 68, "Site A");          // Scopes[0].Site.Name
  putBytes(buf, 7562 + 109, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}); // Site.Long -2.5 (extended)
  putBytes(buf, 7562 + 119, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}); // Site.Lat 1.0
  putBytes(buf, 7562 + 2 * 147 + 143, {0x00, 0x00, 0xE0, 0x40});      // Scopes[2].Site.UtLt 7.0
  putStr(buf, 8003, "CAM");                  // CCDCam.Name
  putBytes(buf, 8003 + 85, {0x00, 0xE2, 0x04, 0x00}); // CCDCam.WellDepth 320000
  putBytes(buf, 8094 + 89, {1, 1});          // IRCam.LN2Cooled, PosNoise
  putBytes(buf, 8185, {0xFE, 0xFF, 0xFF, 0xFF}); // FldFctr -2
  putBytes(buf, 8201, {0x10, 0x27, 0x00, 0x00}); // SpTimer 10000
  putBytes(buf, 8205, {3});                  // MaxSlewRate
  putBytes(buf, 8206, {0xBE, 0xBD, 0xBC, 0xBB, 0xBA, 0xFF, 0xFF, 0xFF}); // PWCode "ABCDE"
  putBytes(buf, 8222, {5});                  // PWLen
  putStr(buf, 8223, "T7");                   // TblNum
  putBytes(buf, 8228, {1, 1});               // LoginReqd, Admin
  putBytes(buf, 8228 + 15, {1});             // VObs
  putBytes(buf, 8250, {1});                  // SetEBmV, the last byte
  writeBytes(optsPath(), buf);

  ASSERT_TRUE(store->ReadFile(optsName()));
  const OptsRec &o = store->Opts();
  EXPECT_EQ(o.StoredVersion, "1.500");
  EXPECT_EQ(o.LogoBmp, "LOGO.BMP");
  EXPECT_EQ(o.TitleBmp, "");
  EXPECT_EQ(o.ExerciseBmp[7], "HR.BMP");
  EXPECT_EQ(o.ClstrList, "CL.DAT");
  EXPECT_EQ(o.CGSCPath, "D:\\CGSC\\");
  EXPECT_EQ(o.NVOURL, "http://nvo.test/");
  EXPECT_EQ(o.SpExt, ".XYZ");
  EXPECT_EQ(o.OrbFlKind, 2);
  EXPECT_EQ(o.FndrFld, 2.5f);
  EXPECT_EQ(o.SlwTmr, 1.5f);
  EXPECT_EQ(o.Scopes[0].Name, "Scope A");
  EXPECT_EQ(o.Scopes[0].MinAlloc, 7);
  EXPECT_EQ(o.Scopes[0].MaxAlloc, 9);
  EXPECT_EQ(o.Scopes[0].ReapWait, 11);
  EXPECT_EQ(o.Scopes[0].Site.Name, "Site A");
  EXPECT_EQ(o.Scopes[0].Site.Long, -2.5L);
  EXPECT_EQ(o.Scopes[0].Site.Lat, 1.0L);
  EXPECT_EQ(o.Scopes[2].Site.UtLt, 7.0f);
  EXPECT_EQ(o.CCDCam.Name, "CAM");
  EXPECT_EQ(o.CCDCam.WellDepth, 320000);
  EXPECT_TRUE(o.IRCam.LN2Cooled);
  EXPECT_TRUE(o.IRCam.PosNoise);
  EXPECT_EQ(o.FldFctr, -2);
  EXPECT_EQ(o.SpTimer, 10000);
  EXPECT_EQ(o.MaxSlewRate, 3);
  EXPECT_EQ(o.PWLen, 5);
  EXPECT_EQ(UnscramblePW(o.PWCode, o.PWLen), "ABCDE");
  EXPECT_EQ(o.TblNum, "T7");
  EXPECT_TRUE(o.LoginReqd);
  EXPECT_TRUE(o.Admin); // only Init clears it
  EXPECT_FALSE(o.TestMode);
  EXPECT_TRUE(o.VObs);
  EXPECT_FALSE(o.PlotHR);
  EXPECT_TRUE(o.SetEBmV);
  EXPECT_EQ(o.CurMinLmda, 0.0f); // copied from the file's MinLmda
  EXPECT_TRUE(prompter.empty());

  // The program's writer gives back exactly these bytes, and the plain decoder agrees.
  EXPECT_EQ(OptsFileBytes(o), buf);
  OptsRec decoded;
  ReadOptsFields(buf, decoded);
  EXPECT_EQ(OptsFileBytes(decoded), buf);
  EXPECT_THROW(ReadOptsFields(buf + "x", decoded), EInOutError);
  EXPECT_THROW(ReadOptsFields(buf.substr(0, 8250), decoded), EReadError);
}

TEST_F(OptionsFile, WrittenFileReadsBackAndKeepsABackup) {
  OptsRec &o = store->Opts();
  o.TblNum = "12345"; // cut to 4
  o.SpExt = ".SP";
  o.Scopes[1].Site.Long = -1.234567890123456789L;
  o.IRCam.ADBits = 12;
  o.MinLmda = 4000;
  o.Sound = false;
  o.PlotHR = false;
  ScramblePW("Andromeda", o.PWCode, o.PWLen);
  ASSERT_TRUE(store->WriteFile(dataDir()));
  const std::string first = readBytes(optsPath());
  EXPECT_EQ(first.size(), static_cast<size_t>(kOptsFileSize));
  EXPECT_FALSE(fs::exists(root / "data" / "OBZ_OPTS.BAK")); // nothing to back up the first time

  ScriptedPrompter p;
  OptsObj reread(p, platform);
  nameStore(reread);
  ASSERT_TRUE(reread.ReadFile(optsName()));
  EXPECT_EQ(OptsFileBytes(reread.Opts()), first);
  EXPECT_EQ(reread.Opts().TblNum, "1234");
  EXPECT_EQ(reread.Opts().Scopes[1].Site.Long, -1.234567890123456789L);
  EXPECT_EQ(reread.Opts().CurMinLmda, 4000.0f);
  EXPECT_EQ(UnscramblePW(reread.Opts().PWCode, reread.Opts().PWLen), "Andromeda");
  EXPECT_FALSE(reread.Opts().Sound);

  o.TblNum = "B2";
  ASSERT_TRUE(store->WriteFile(dataDir()));
  EXPECT_EQ(readBytes(root / "data" / "OBZ_OPTS.BAK"), first);
  EXPECT_NE(readBytes(optsPath()), first);
  EXPECT_EQ(readBytes(optsPath()).size(), static_cast<size_t>(kOptsFileSize));
  EXPECT_TRUE(prompter.empty());
}

TEST_F(OptionsFile, BadFilesAreReportedDeletedAndLeaveTheRecordAlone) {
  const std::string good = OptsFileBytes(defaults());
  std::mt19937 gen(1234);
  std::string noise(kOptsFileSize, '\0');
  for (char &c : noise) c = static_cast<char>(gen());
  noise[0] = 5; // a readable version in front of random bytes is a valid file: see below

  struct Case {
    const char *name;
    std::string bytes;
    std::string caption, detail;
  };
  const std::vector<Case> cases = {
      {"one byte short", good.substr(0, kOptsFileSize - 1), "File Error", "Read beyond end of file"},
      {"one byte over", good + "x", "File Error", "EOF Not Reached!"},
      {"empty", "", "File Error", "Read beyond end of file"},
      {"version only", good.substr(0, 72), "File Error", "Read beyond end of file"},
      {"shorter than the version", good.substr(0, 30), "File Error", "Read beyond end of file"},
      {"random bytes", std::string(noise.begin() + 1, noise.end()) + "\x07", "Version Error", ""},
  };
  OptsRec before = store->Opts();
  before.TblNum = "KEEP";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    store->Opts() = before;
    prompter.clear();
    writeBytes(optsPath(), c.bytes);
    EXPECT_FALSE(store->ReadFile(optsName()));
    EXPECT_FALSE(fs::exists(optsPath()));
    EXPECT_EQ(store->Opts(), before);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.last().caption, c.caption);
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    if (c.caption == "File Error")
      EXPECT_EQ(prompter.last().text, "Options File " + optsName() + kInvalidTail + c.detail);
  }
}

TEST_F(OptionsFile, AnyBytesAfterAGoodVersionNeverCrash) {
  std::mt19937 gen(99);
  const std::string version = OptsFileBytes(defaults()).substr(0, 72);
  for (int i = 0; i < 200; ++i) {
    const size_t size = 72 + gen() % (kOptsFileSize + 200 - 72);
    std::string bytes = version;
    while (bytes.size() < size) bytes += static_cast<char>(gen());
    writeBytes(optsPath(), bytes);
    prompter.clear();
    const bool ok = store->ReadFile(optsName());
    EXPECT_EQ(ok, size == static_cast<size_t>(kOptsFileSize)) << size;
    EXPECT_EQ(prompter.shown().size(), ok ? 0u : 1u);
    for (bool b : {store->Opts().LoginReqd, store->Opts().SetEBmV}) EXPECT_TRUE(b == true || b == false);
  }
}

TEST_F(OptionsFile, VersionsAcceptedToTwoDecimals) {
  struct Case {
    const char *stored;
    bool accepted;
  };
  const Case cases[] = {{"1.500", true}, {"1.509", true}, {"1.510", false}, {"1.4", false}, {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    OptsRec rec = defaults();
    rec.StoredVersion = c.stored;
    writeOpts(optsPath(), rec);
    prompter.clear();
    EXPECT_EQ(store->ReadFile(optsName()), c.accepted);
    EXPECT_EQ(fs::exists(optsPath()), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(prompter.empty());
      EXPECT_EQ(store->Opts().StoredVersion, c.stored);
    } else {
      ASSERT_EQ(prompter.shown().size(), 1u);
      EXPECT_EQ(prompter.last().caption, "Version Error");
      EXPECT_EQ(prompter.last().icon, Icon::Information);
      EXPECT_EQ(prompter.last().text, "Options File " + optsName() +
                                          " is obsolete.\r\nProgram will continue with defaults or alternative file.");
    }
  }
}

TEST_F(OptionsFile, MissingFileIsSilent) {
  EXPECT_FALSE(store->ReadFile(optsName()));
  EXPECT_TRUE(prompter.empty());
}

TEST_F(OptionsFile, EditModeAndVirtualObservatoryAskBeforeSaving) {
  const std::string editText =
      "Edit Mode is Set!\r\n\r\nStudents using this software in Edit Mode will be able to access/change data values "
      "and program options.\r\n\r\nAre you sure you want to save these option settings?";
  const std::string vobsText =
      "Virtual Observatory mode is enabled.\r\n\r\nStudents using the Virtual Observatory are able to access some "
      "data values.\r\n\r\n(For access to all data, set \"Virtual Observatory\" AND \"Edit Mode\".)";
  struct Case {
    const char *name;
    bool edit, vobs;
    Answer answer;
    bool saved;
    std::string text;
    Icon icon;
    Buttons buttons;
  };
  const Case cases[] = {
      {"edit mode, No", true, false, Answer::No, false, editText, Icon::Stop, Buttons::YesNo},
      {"edit mode, Yes", true, false, Answer::Yes, true, editText, Icon::Stop, Buttons::YesNo},
      {"both: only the edit mode question", true, true, Answer::Yes, true, editText, Icon::Stop, Buttons::YesNo},
      {"virtual observatory, Cancel", false, true, Answer::Cancel, false, vobsText, Icon::Information,
       Buttons::OkCancel},
      {"virtual observatory, OK", false, true, Answer::Ok, true, vobsText, Icon::Information, Buttons::OkCancel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(optsPath());
    store->Opts().EditMode = c.edit;
    store->Opts().VObs = c.vobs;
    prompter.clear();
    prompter.answer(c.answer);
    EXPECT_EQ(store->WriteFile(dataDir()), c.saved);
    EXPECT_EQ(fs::exists(optsPath()), c.saved);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.last().caption, "Are You Sure?");
    EXPECT_EQ(prompter.last().text, c.text);
    EXPECT_EQ(prompter.last().icon, c.icon);
    EXPECT_EQ(prompter.last().buttons, c.buttons);
  }
  // A refused save leaves an existing file and its backup untouched.
  const std::string saved = readBytes(optsPath());
  store->Opts().VObs = true;
  store->Opts().TblNum = "NEW";
  prompter.answer(Answer::Cancel);
  EXPECT_FALSE(store->WriteFile(dataDir()));
  EXPECT_EQ(readBytes(optsPath()), saved);
  EXPECT_FALSE(fs::exists(root / "data" / "OBZ_OPTS.BAK"));
}

TEST_F(OptionsFile, UnwritableTargetsGiveTheSaveErrorAndKeepTheOldFile) {
  // The directory does not exist (it lies below a regular file).
  writeBytes(root / "plain", "x");
  const std::string badDir = ProgramPath((root / "plain" / "sub").string());
  EXPECT_FALSE(store->WriteFile(badDir));
  ASSERT_EQ(prompter.shown().size(), 1u);
  EXPECT_EQ(prompter.last().caption, "Options File Error!");
  EXPECT_EQ(prompter.last().icon, Icon::Stop);
  EXPECT_TRUE(prompter.last().text.starts_with("Unable to save Options!\r\n\r\nFileName: " + badDir +
                                               "OBZ_OPTS.INI\r\n"));

  // The backup cannot be made: the old file stays as it was.
  ASSERT_TRUE(store->WriteFile(dataDir()));
  const std::string old = readBytes(optsPath());
  fs::create_directories(root / "data" / "OBZ_OPTS.BAK");
  prompter.clear();
  store->Opts().TblNum = "X";
  EXPECT_FALSE(store->WriteFile(dataDir()));
  ASSERT_EQ(prompter.shown().size(), 1u);
  EXPECT_EQ(prompter.last().caption, "Options File Error!");
  EXPECT_TRUE(prompter.last().text.starts_with("Unable to save Options!\r\n\r\nFileName: " + dataDir() +
                                               "OBZ_OPTS.BAK\r\n"));
  EXPECT_EQ(readBytes(optsPath()), old);
  // No temporary file is left beside it.
  size_t entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(root / "data")) ++entries;
  EXPECT_EQ(entries, 2u);
}

class CountingOpts : public OptsObj {
public:
  using OptsObj::OptsObj;
  int reads = 0, closes = 0;

protected:
  void AfterRead() override { ++reads; }
  void BeforeClose() override { ++closes; }
};

TEST_F(OptionsFile, HooksRunOnlyAfterACompleteReadOrWrite) {
  CountingOpts s(prompter, platform);
  nameStore(s);
  s.Opts() = store->Opts();
  ASSERT_TRUE(s.WriteFile(dataDir()));
  EXPECT_EQ(s.closes, 1);
  ASSERT_TRUE(s.ReadFile(optsName()));
  EXPECT_EQ(s.reads, 1);
  std::string bytes = readBytes(optsPath());
  bytes.pop_back();
  writeBytes(optsPath(), bytes);
  EXPECT_FALSE(s.ReadFile(optsName()));
  EXPECT_EQ(s.reads, 1);
}

} // namespace
} // namespace stelo::optstest

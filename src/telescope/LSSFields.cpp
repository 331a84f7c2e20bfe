// The large-scale-structure survey fields: the field list file, the field selection window's model, and the conversion of a field's galaxy list into its hot list.
#include "telescope/LSSFields.h"

#include <cmath>
#include <cstdio>

#include "foundations/Extended.h"
#include "foundations/PathUt.h"
#include "foundations/SkyCoord.h"
#include "foundations/StringUt.h"
#include "session/Options.h"
#include "telescope/HotList.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {

constexpr const char *kFileErrorCaption = "File Error!";
constexpr Extended kPi = 3.14159265358979323846264338327950288L;

// "Name" with the quote character that does not occur in it.
std::string Quoted(const std::string &text) {
  const char q = text.find('"') == std::string::npos ? '"' : '\'';
  return q + text + q;
}

// The lines of a text, without their line ends.
std::vector<std::string> TextLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

bool Blank(const std::string &line) { return line.find_first_not_of(" \t") == std::string::npos; }

// A sign character and the whole units right-aligned in 4 characters, the unit text, the minutes in two digits.
std::string UnitsAndMinutes(double value, const char *units, const char *minutes) {
  const bool negative = value < 0;
  const double a = std::fabs(value);
  int whole = static_cast<int>(std::floor(a));
  int mins = static_cast<int>(std::lround((a - whole) * 60));
  if (mins >= 60) {
    mins -= 60;
    ++whole;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%s%02d%s", PadLeft((negative ? "-" : " ") + std::to_string(whole), 4).c_str(),
                units, mins, minutes);
  return buf;
}

} // namespace

std::string LSSFieldFileLine(const LSSFieldRec &rec) {
  char ra[32], dec[32];
  std::snprintf(ra, sizeof ra, "%.4f", static_cast<double>(rec.FieldRA));
  std::snprintf(dec, sizeof dec, "%.4f", static_cast<double>(rec.FieldDec));
  return Quoted(rec.FieldFile) + " " + ra + " " + dec + " " + Quoted(rec.FieldName);
}

bool ParseLSSFieldLine(std::string line, LSSFieldRec &rec) {
  if (Blank(line)) return false;
  try {
    LSSFieldRec r;
    // The closing quote of an item must be there.
    const size_t first = line.find_first_not_of(' ');
    if (line.find(line[first], first + 1) == std::string::npos) return false;
    r.FieldFile = TakeEnclosed(line, ' ').substr(0, kLSSFieldFileLen);
    r.FieldRA = static_cast<float>(TakeFloat(line, ' '));
    r.FieldDec = static_cast<float>(TakeFloat(line, ' '));
    if (!std::isfinite(r.FieldRA) || !std::isfinite(r.FieldDec)) return false;
    if (Blank(line)) return false;
    r.FieldName = TakeEnclosed(line, ' ').substr(0, kLSSFieldNameLen);
    if (r.FieldFile.empty()) return false;
    rec = r;
    return true;
  } catch (const EConvertError &) {
    return false;
  }
}

std::string LSSFieldDisplayLine(const LSSFieldRec &rec) {
  return PadRight(rec.FieldName, 17) + UnitsAndMinutes(rec.FieldRA, "Hr ", "Min") + " " +
         UnitsAndMinutes(rec.FieldDec, "\xC2\xB0 ", "'");
}

std::string LSSGalaxyListLine(const std::string &name, double raB1950, double decB1950) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %.6f %.5f", raB1950, decB1950);
  return Quoted(name) + buf;
}

std::string LSSHotListPathOf(const std::string &fieldListPath) {
  // The extension is cut in the file name only: a directory with a "." in its name stays whole.
  const std::string dir = ExtractFileDir(fieldListPath);
  std::string name = fieldListPath.substr(dir.size());
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  return dir + name + ".HTL";
}

bool ConvertLSSFieldFile(const std::string &path, Prompter &prompter) {
  std::string bytes;
  if (const int rc = ReadFileBytes(path, bytes); rc != 0) {
    prompter.tell(kFileErrorCaption, "Cannot access LSS field file " + path + "\r\n\r\n" + IOErrorText(rc), Icon::Stop);
    return false;
  }
  const std::string out = LSSHotListPathOf(path);
  std::vector<HotListRec> recs;
  const std::vector<std::string> lines = TextLines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (Blank(line)) continue;
    HotListRec rec;
    Extended ra = 0, dec = 0;
    try {
      rec.Name = TrimRight(TakeEnclosed(line, ' ')).substr(0, kHotListNameLen);
      ra = TakeFloat(line, ' ');
      dec = TakeFloat(line, ' ');
    } catch (const EConvertError &) {
      prompter.tell(kFileErrorCaption,
                    "Cannot access LSS field file " + path + "\r\n\r\n" + IOErrorText(106) + " (line " +
                        std::to_string(i + 1) + ")",
                    Icon::Stop);
      return false;
    }
    if (!std::isfinite(static_cast<double>(ra)) || !std::isfinite(static_cast<double>(dec)) || ra < 0 || ra > 24 ||
        dec < -90 || dec > 90) {
      prompter.tell(kFileErrorCaption,
                    "Cannot access LSS field file " + path + "\r\n\r\n" + IOErrorText(106) + " (line " +
                        std::to_string(i + 1) + ")",
                    Icon::Stop);
      return false;
    }
    SkyCoordObj s;
    s.InitEquatorial(0, 0, JD_B1950);
    s.angle1 = ra * 15 * kPi / 180;
    s.angle2 = dec * kPi / 180;
    s.PrecessEquatorial(1, JD_J2000);
    Extended raOut = s.angle1 * 180 / kPi / 15;
    if (raOut < 0) raOut += 24;
    if (raOut >= 24) raOut -= 24;
    rec.RA = raOut;
    rec.Dec = s.angle2 * 180 / kPi;
    recs.push_back(rec);
  }
  if (const int rc = WriteFileAtomically(out, EncodeHotListFile(recs)); rc != 0) {
    prompter.tell(kFileErrorCaption, "Cannot open new LSS hot list file " + out + "\r\n\r\n" + IOErrorText(rc),
                  Icon::Stop);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The selection window

LSSFieldsObj::LSSFieldsObj(OptsRec &opts, Prompter &prompter) : opts_(opts), prompter_(prompter) {}

std::string LSSFieldsObj::ListPath() const { return opts_.PgmDir + opts_.LSSFldList; }

bool LSSFieldsObj::CreateHotListsVisible() const { return opts_.EditMode; }

std::string LSSFieldsObj::CreateStartDir() const { return opts_.UserDir; }

bool LSSFieldsObj::ReadList() {
  const std::string path = ListPath();
  std::string bytes;
  if (const int rc = ReadFileBytes(path, bytes); rc != 0) {
    prompter_.tell(kFileErrorCaption, "Cannot access LSS fields file " + path + "\r\n\r\n" + IOErrorText(rc),
                   Icon::Stop);
    return false;
  }
  const std::vector<std::string> lines = TextLines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Blank(lines[i])) continue;
    LSSFieldRec rec;
    if (!ParseLSSFieldLine(lines[i], rec)) {
      // The fields before the unreadable line stay listed.
      prompter_.tell(kFileErrorCaption,
                     "Cannot access LSS fields file " + path + "\r\n\r\n" + IOErrorText(106) + " (line " +
                         std::to_string(i + 1) + ")",
                     Icon::Stop);
      return false;
    }
    Fields.push_back(rec);
    Lines.push_back(LSSFieldDisplayLine(rec));
  }
  return true;
}

int LSSFieldsObj::PrepareShow() {
  ResultOk = false;
  if (Fields.empty()) {
    Lines.clear();
    ReadList();
  }
  return LastIndex >= 0 && LastIndex < static_cast<int>(Fields.size()) ? LastIndex : -1;
}

bool LSSFieldsObj::LoadSelected(int selected) {
  if (selected < 0 || selected >= static_cast<int>(Fields.size())) {
    prompter_.tell(NoSelectionCaption, NoSelectionText, Icon::Stop);
    return false;
  }
  LastIndex = selected;
  Chosen = Fields[static_cast<size_t>(selected)];
  ResultOk = true;
  return true;
}

int LSSFieldsObj::CreateHotLists(const std::string &chosenFile) {
  if (!opts_.EditMode) return 0;
  const std::string dir = ExtractFileDir(chosenFile);
  int written = 0;
  for (const LSSFieldRec &f : Fields) {
    const std::string txt = dir + ChangeFileExt(ExtractFileName(f.FieldFile), ".TXT");
    if (ConvertLSSFieldFile(txt, prompter_)) ++written;
  }
  return written;
}

} // namespace stelo

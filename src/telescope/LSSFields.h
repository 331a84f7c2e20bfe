// The large-scale-structure survey fields: the field list file, the field selection window's model, and the conversion of a field's galaxy list (B1950.0 text) into its hot list.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stelo {

class Prompter;
struct OptsRec;

// One survey field: its hot list file, centre and name.
struct LSSFieldRec {
  std::string FieldFile; // at most 71 characters
  float FieldRA = 0;     // hours
  float FieldDec = 0;    // degrees
  std::string FieldName; // at most 24 characters
  bool operator==(const LSSFieldRec &) const = default;
};

inline constexpr size_t kLSSFieldFileLen = 71;
inline constexpr size_t kLSSFieldNameLen = 24;

// One line of the field list file: the quoted file name, the right ascension (hours), the declination
// (degrees) and the quoted field name, separated by blanks.
std::string LSSFieldFileLine(const LSSFieldRec &rec);
// Parses one line of the field list file; false when an item is missing or a number cannot be read.
bool ParseLSSFieldLine(std::string line, LSSFieldRec &rec);
// The line the selection window shows for a field: the name in 17 characters, then the centre in whole
// hours and minutes and whole degrees and minutes.
std::string LSSFieldDisplayLine(const LSSFieldRec &rec);

// One line of a field's galaxy list: the quoted name, the B1950.0 right ascension (hours) and declination
// (degrees).
std::string LSSGalaxyListLine(const std::string &name, double raB1950, double decB1950);

// Converts a field's galaxy list (B1950.0) into a hot list beside it (J2000.0, the same name with ".HTL").
// Failures are reported through the prompter ("File Error!"); true when the hot list was written.
bool ConvertLSSFieldFile(const std::string &path, Prompter &prompter);
// The hot list file a conversion writes: the file name's extension (everything from its first ".")
// replaced by ".HTL".
std::string LSSHotListPathOf(const std::string &fieldListPath);

// The field selection window ("Select LSS Field") without widgets.
class LSSFieldsObj {
public:
  static constexpr const char *Caption = "Select LSS Field";
  static constexpr const char *NoSelectionCaption = "No Item Selected!";
  static constexpr const char *NoSelectionText = "Please select a field to load.";

  LSSFieldsObj(OptsRec &opts, Prompter &prompter);

  std::vector<LSSFieldRec> Fields;
  std::vector<std::string> Lines;
  int LastIndex = -1;
  LSSFieldRec Chosen;
  bool ResultOk = false;

  // The field list file: PgmDir + LSSFldList.
  std::string ListPath() const;
  // Before showing: the result is Cancel; the list is read when it is still empty. Returns the line to
  // preselect (-1 none).
  int PrepareShow();
  // "&Load Selected List" or a double click with line `selected` (-1 none): true when the window closes
  // with OK.
  bool LoadSelected(int selected);
  // "&Close".
  void Close() { ResultOk = false; }
  // "Create &Hot Lists" (edit mode only): converts, for every field, the galaxy list named like its hot list
  // with ".TXT" in the directory of chosenFile. Returns the number of hot lists written.
  int CreateHotLists(const std::string &chosenFile);
  bool CreateHotListsVisible() const;
  // Where the open dialog of "Create &Hot Lists" starts.
  std::string CreateStartDir() const;

private:
  bool ReadList();

  OptsRec &opts_;
  Prompter &prompter_;
};

} // namespace stelo

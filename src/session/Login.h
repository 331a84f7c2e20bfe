// Student login: the login record and its identities, the login dialog's rules, instructor access to the options, the per-user directory and the activity log.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundations/DateTime.h"
#include "foundations/Extended.h"

namespace stelo {

class Prompter;
struct OptsRec;

// Lengths of the login fields, in characters.
inline constexpr size_t kLoginNameLen = 40;
inline constexpr size_t kTableNoLen = 4;
inline constexpr size_t kStudentIDLen = 8;

// The instructor's login name (compared ignoring case); it leads to the password dialog.
inline constexpr const char *kSupervisorName = "Supervisor";
// Identity used when no login is asked ("Demonstration Mode").
inline constexpr const char *kDemoName = "Demonstration";
inline constexpr const char *kDemoID = "DEMO";
// Identity of a student who confirmed an empty login.
inline constexpr const char *kNoLoginName = "*** Student Did Not Log In Properly ***";
inline constexpr const char *kNoLoginID = "NOLOG";
// The component named in the login and logout entries of the activity log.
inline constexpr const char *kLogComponent = "KEPO_OBZ";

// Who is working at the station: up to four students and their lab table. Empty until the login
// (or the demonstration start), then fixed for the run.
struct LoginRec {
  std::string Name1, Name2, Name3, Name4; // as typed, "Firstname...Lastname", at most 40 characters
  std::string TableNo;                    // at most 4 characters
  std::string StudentID;                  // at most 8 characters, derived from Name1; names UserDir

  bool operator==(const LoginRec &) const = default;
};

// A typed name without the blanks (and other white space) around it.
std::string TrimmedName(const std::string &text);

// An identity that can name a directory: every character that is not a letter, a digit, a mark, "-" or
// "_" becomes "_", and a name a file system reserves for a device ("CON", "NUL", "COM1", ...) gets a "_"
// after it. So "../../.." gives "________", and the directory always lies where it is put.
std::string SafeStudentID(const std::string &id);

// StudentID from Name1 without the blanks around it: with a blank, the first character followed by the
// text after the last blank; without, the name itself; cut to 8 characters either way and made safe
// ("Mary Ann Smith" -> "MSmith", "Mary Smith " -> "MSmith").
std::string DeriveStudentID(const std::string &name1);

// The demonstration identity: Name1 "Demonstration", StudentID "DEMO", every other field empty.
void SetDemonstrationIdentity(LoginRec &rec);
// The identity of an empty login: Name1 and StudentID are replaced; the other entries stay as typed.
void SetEmptyLoginIdentity(LoginRec &rec);

// Name1 is the reserved instructor name, in any case.
bool IsSupervisorName(const std::string &name1);

// The head of an instrument's printed page: the date and time (as given) with the program's name; after an
// empty line "Laboratory Table Number " + the table number when one is recorded; after an empty line the
// first student name and each further non-empty name.
std::vector<std::string> StationPrintHeader(const std::string &now, const std::string &tableNumber,
                                            const LoginRec *login);

// ---- The login dialog ("Student Accounting") without its widgets ----

// What the dialog's entries hold.
struct LoginEntries {
  std::array<std::string, 4> Names; // "Student #1:" .. "Student #4:"
  std::string TableNo;              // "Laboratory Table Number:"
};

// Opening the dialog: the names of the record are emptied; returns what the entries show
// (empty names, the options' table number).
LoginEntries OpenLogin(LoginRec &rec, const OptsRec &opts);

// OK: copies the entries (without the blanks around them, cut to their lengths) into the record and
// asks whether the login is finished, or, with an empty first name, whether to go on without a name.
// True when the dialog closes; the record then carries its StudentID. False keeps the dialog open.
bool ConfirmLogin(LoginRec &rec, const LoginEntries &entries, Prompter &prompter);

// ---- Instructor access to the options at login ----

// The password dialog ("Password Required") with up to three attempts against the stored password
// (exact comparison). True for the right password; after the third wrong one it shows
// "Too Many Invalid Passwords!" and gives false, as does Cancel.
bool SupervisorPasswordAccepted(const OptsRec &opts, Prompter &prompter);

// How the instructor's part of a login ended.
struct LoginOutcome {
  bool supervisor = false;          // Name1 is the reserved instructor name
  bool passwordAccepted = false;    // the right password was given and the options dialog opened
  bool optionsOk = false;           // the options dialog closed with OK
  bool retainOptionsAccess = false; // "Retain Options Access?" answered Yes: keep "Preferences" for the run
};

// Runs after the login dialog closed. For the instructor's name it asks for the password and, when
// it is right, calls openOptions, which shows the options dialog, lets the main window take over the
// stores (and, with OK, apply and offer to save the options), and returns whether the dialog closed
// with OK. Then, unless EditMode is on, it asks whether to retain options access. `opts` is read
// after openOptions returns, so pass the main window's working copy that openOptions refreshes.
// For any other name nothing is shown. The login then completes as a student's in every case.
LoginOutcome OptionsAccessAtLogin(const LoginRec &rec, const OptsRec &opts, Prompter &prompter,
                                  const std::function<bool()> &openOptions);

// ---- Post-login setup ----

// DataDir + "Users\" + SafeStudentID(StudentID) + "\" (an empty identity counts as "NOLOG").
std::string UserDirFor(const std::string &dataDir, const std::string &studentID);

// An empty UserDir becomes UserDirFor(DataDir, StudentID); the directory is then created with its
// parents when missing. When that fails it shows "Unable to create directory ..." (caption
// "Write-Enabled Storage Required") and returns false: the application must end.
bool MakeUserDir(OptsRec &opts, const LoginRec &rec, Prompter &prompter);

// Where the activity log goes: LogFl when it names a directory, else DataDir + LogFl
// (empty when LogFl is empty: no log).
std::string LogPathFor(const OptsRec &opts);

// ---- The activity log ----

// Appends login, component and logout entries to a plain text file (CR LF line ends). Nothing is
// written unless the options' WriteLog is on, the login record is set and the path is not empty;
// a file that can be neither opened nor created is skipped without a message (LastIOResult tells why).
// The main window keeps one from the end of the login until it closes; the records it points to
// must outlive it.
class LogFileObj {
public:
  std::string ComponentName;
  std::string LogPath;
  const LoginRec *LoginRef = nullptr; // whose names are logged; not owned
  const OptsRec *OptsRef = nullptr;   // the options whose WriteLog switch is obeyed; not owned
  DateTimeObj LogClock;               // zone offset 0, the computer's local date and time
  Extended StartJD = 0;               // Julian date of LogClock at LogInit
  bool LoginWritten = false;
  bool LogoutWritten = false;
  int LastIOResult = 0; // result of the last attempt to open the file (0 when it opened)

  // Stores the names and references, starts the clock and resets the flags and LastIOResult.
  void LogInit(const std::string &component, const std::string &path, const LoginRec *login, const OptsRec *opts);
  // The login entry, dated at LogInit.
  void WriteLogin();
  // The logout entry with the time elapsed since LogInit.
  void WriteLogout();
  // An entry for a component opened by the students ("Photometer", "Exercise: ...").
  void WriteComponent(const std::string &component);

  // Log texts: "03-07-2026", " 9:05:07.25", and the elapsed time "1Days,  2:03:04.50".
  static std::string DateText(const DateTimeObj &clock);
  static std::string TimeText(const DateTimeObj &clock);
  static std::string ElapsedText(Extended days);

private:
  bool Enabled() const;
  std::string NameLines(bool allNames) const;
  bool Append(const std::string &entry);
  DateTimeObj startClock_; // LogClock as it was at LogInit
};

// Completes the post-login setup's log part: LogInit(kLogComponent, LogPathFor(opts), &rec, &opts)
// and WriteLogin.
void StartLog(LogFileObj &log, const LoginRec &rec, const OptsRec &opts);

} // namespace stelo

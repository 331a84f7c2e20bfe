// Where the program reads its data and writes its files: the build tree, an installation under a prefix
// such as /usr, and a lab's shared folder. The one place that decides these folders.
#pragma once

#include <functional>
#include <string>

namespace stelo {

// What the decision depends on, gathered by the caller (ProgramPlacesInput::FromSystem) so that tests
// give every case as plain values.
struct ProgramPlacesInput {
  std::string ExeDir;        // folder of the running executable (native, with or without a trailing "/")
  std::string Home;          // the user's home folder
  std::string XdgDataHome;   // $XDG_DATA_HOME as set (may be empty or relative: then not used)
  std::string LabDirEnv;     // $STELO_LAB_DIR as set
  // The text of the settings file ("stelo.conf") at a given path; empty when there is none.
  std::function<std::string(const std::string &path)> ReadSettings;
  // Whether a native folder exists.
  std::function<bool(const std::string &path)> DirExists;

  static ProgramPlacesInput FromSystem();
};

// The folders, native, each ending with "/".
struct ProgramPlaces {
  bool Installed = false;    // true: the program runs from <prefix>/bin with its data in <prefix>/share/stelo
  std::string ProgramDir;    // catalogues, assets, help texts, the manual (read only when installed)
  std::string ToolDir;       // the program's executables (stelo, stelo-conesearch)
  std::string SettingsFile;  // "stelo.conf": beside the program, or <prefix's etc>/stelo/stelo.conf installed
  // Where options, user folders, logs and results go. Empty: the working directory, as the program has
  // always done when run from its own folder. Installed: the lab folder when one is set, else
  // $XDG_DATA_HOME/stelo/ (by default ~/.local/share/stelo/); never a folder under the prefix.
  std::string WorkDir;
  bool LabFolder = false;    // WorkDir is the lab folder set by the instructor
  // Where the instructor's options for all users go ("Use As Defaults for All Users?") and are read from
  // when a user has none of their own. From the build tree: the program folder, as before. Installed:
  // the lab folder when one is set, else the settings file's folder (/etc/stelo/ for the prefix /usr,
  // writable by an administrator); never the read-only data folder under the prefix.
  std::string DefaultsDir;
};

// The lab folder is $STELO_LAB_DIR, else the line "lab_folder=..." of the settings file.
ProgramPlaces ResolveProgramPlaces(const ProgramPlacesInput &in);

// The value of "key=..." in a settings text (key compared after trimming blanks); empty when absent.
std::string SettingFromText(const std::string &settingsText, const std::string &key);

// Makes WorkDir (with its parents) and makes it the working directory, where the options store finds
// its data directory. Nothing to do when WorkDir is empty; false when the folder cannot be made or entered
// (the options store then treats the working directory as write-protected and asks for another).
bool EnterWorkDir(const ProgramPlaces &places);

// The places of this run (resolved once from the running executable and the environment).
const ProgramPlaces &CurrentProgramPlaces();

// A web address of the options as the desktop browser takes it: an address with a scheme ("https:",
// "file:") stays as it is; anything else names a file under the program directory ("manual/index.html"),
// which becomes a file:// address. Empty stays empty.
std::string ResolveWebAddress(const std::string &address, const std::string &programDir);

// The user manual's first page, relative to the program directory.
inline constexpr const char *kManualPage = "manual/index.html";

// The user's own settings file (display preferences such as night mode), per user whichever way the
// program runs: $XDG_CONFIG_HOME/stelo/user.conf, by default ~/.config/stelo/user.conf. A relative
// $XDG_CONFIG_HOME is invalid and ignored. Neither the options file nor the lab's settings.
std::string UserSettingsFile(const std::string &home, const std::string &xdgConfigHome);
// The same for the user running the program ($HOME and $XDG_CONFIG_HOME as they are now).
std::string CurrentUserSettingsFile();

} // namespace stelo

// Where the program reads its data and writes its files: the build tree, an installation, a lab folder.
#include "foundations/ProgramPlaces.h"

#include "foundations/PathUt.h"

#include <QString>
#include <QUrl>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace stelo {

namespace {

std::string trimmed(const std::string &s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The folder with exactly one trailing "/" ("" stays "").
std::string withSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The parent folder of a folder ("/usr/bin/" -> "/usr/"), with its trailing "/".
std::string parentOf(const std::string &dir) {
  std::string d = withSlash(dir);
  if (d.size() > 1) d.pop_back();
  const auto cut = d.find_last_of('/');
  if (cut == std::string::npos) return {};
  return d.substr(0, cut + 1);
}

std::string lastComponent(const std::string &dir) {
  std::string d = withSlash(dir);
  if (d.size() > 1) d.pop_back();
  const auto cut = d.find_last_of('/');
  return cut == std::string::npos ? d : d.substr(cut + 1);
}

bool absolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

// An address that carries its own scheme ("https://...", "file:/..."); a drive "C:" is no scheme.
bool hasScheme(const std::string &address) {
  const auto colon = address.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = address[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

} // namespace

std::string SettingFromText(const std::string &settingsText, const std::string &key) {
  std::istringstream in(settingsText);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || trimmed(line.substr(0, eq)) != key) continue;
    std::string value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return value;
  }
  return {};
}

ProgramPlaces ResolveProgramPlaces(const ProgramPlacesInput &in) {
  ProgramPlaces p;
  p.ToolDir = withSlash(in.ExeDir);
  const std::string prefix = parentOf(p.ToolDir);
  const std::string shared = prefix + "share/stelo/";
  // Installed: <prefix>/bin/stelo with <prefix>/share/stelo/ holding the data. A build tree keeps the
  // data beside the program.
  p.Installed = !prefix.empty() && lastComponent(p.ToolDir) == "bin" && in.DirExists && in.DirExists(shared);
  if (p.Installed) {
    p.ProgramDir = shared;
    // The settings of the installed program are system configuration: /etc for the prefix /usr.
    p.SettingsFile = (prefix == "/usr/" ? std::string("/etc/") : prefix + "etc/") + "stelo/stelo.conf";
  } else {
    p.ProgramDir = p.ToolDir;
    p.SettingsFile = p.ProgramDir + "stelo.conf";
  }

  std::string lab = trimmed(in.LabDirEnv);
  if (lab.empty() && in.ReadSettings) lab = trimmed(SettingFromText(in.ReadSettings(p.SettingsFile), "lab_folder"));
  if (!lab.empty()) {
    p.WorkDir = withSlash(lab);
    p.LabFolder = true;
  } else if (p.Installed) {
    // The XDG base directories: a relative $XDG_DATA_HOME is invalid and ignored.
    const std::string dataHome =
        absolute(in.XdgDataHome) ? withSlash(in.XdgDataHome) : withSlash(in.Home) + ".local/share/";
    p.WorkDir = dataHome + "stelo/";
  }
  if (!p.Installed) p.DefaultsDir = p.ProgramDir;
  else if (p.LabFolder) p.DefaultsDir = p.WorkDir;
  else p.DefaultsDir = parentOf(p.SettingsFile + "/"); // the settings file's folder
  return p;
}

ProgramPlacesInput ProgramPlacesInput::FromSystem() {
  ProgramPlacesInput in;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  in.ExeDir = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  if (const char *home = std::getenv("HOME"); home && *home)
    in.Home = home;
  else if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir)
    in.Home = pw->pw_dir;
  else
    in.Home = "/tmp";
  if (const char *v = std::getenv("XDG_DATA_HOME")) in.XdgDataHome = v;
  if (const char *v = std::getenv("STELO_LAB_DIR")) in.LabDirEnv = v;
  in.ReadSettings = [](const std::string &path) {
    std::ifstream f(path);
    if (!f) return std::string();
    std::ostringstream text;
    text << f.rdbuf();
    return text.str();
  };
  in.DirExists = [](const std::string &path) {
    std::error_code e;
    return std::filesystem::is_directory(path, e);
  };
  return in;
}

bool EnterWorkDir(const ProgramPlaces &places) {
  if (places.WorkDir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(places.WorkDir, ec);
  std::filesystem::current_path(places.WorkDir, ec);
  return !ec;
}

const ProgramPlaces &CurrentProgramPlaces() {
  static const ProgramPlaces places = ResolveProgramPlaces(ProgramPlacesInput::FromSystem());
  return places;
}

std::string ResolveWebAddress(const std::string &address, const std::string &programDir) {
  const std::string a = trimmed(address);
  if (a.empty() || hasScheme(a)) return a;
  const std::string path = HasDirectory(a) && (a[0] == '/' || a[0] == '\\') ? a : programDir + a;
  return QUrl::fromLocalFile(QString::fromStdString(NativePath(path))).toString(QUrl::FullyEncoded).toStdString();
}

std::string UserSettingsFile(const std::string &home, const std::string &xdgConfigHome) {
  const std::string configHome = absolute(xdgConfigHome) ? withSlash(xdgConfigHome) : withSlash(home) + ".config/";
  return configHome + "stelo/user.conf";
}

std::string CurrentUserSettingsFile() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  return UserSettingsFile(ProgramPlacesInput::FromSystem().Home, config ? config : "");
}

} // namespace stelo

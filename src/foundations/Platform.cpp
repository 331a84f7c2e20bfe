// What the program needs from the operating system: directories, login name, time zone, removable media, settings.
#include "foundations/Platform.h"

#include "foundations/PathUt.h"
#include "foundations/ProgramPlaces.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace stelo {

namespace {

// Mount points in /proc/mounts escape blanks and a few other characters as \ooo.
std::string unescapeMountField(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string homeDir() {
  if (const char *home = std::getenv("HOME"); home && *home) return home;
  if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

} // namespace

std::string SystemPlatform::programDir() { return ProgramPath(CurrentProgramPlaces().ProgramDir); }

std::string SystemPlatform::defaultsDir() { return ProgramPath(CurrentProgramPlaces().DefaultsDir); }

std::string SystemPlatform::currentDir() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

bool SystemPlatform::setCurrentDir(const std::string &dir) {
  std::error_code ec;
  std::filesystem::current_path(NativePath(dir), ec);
  return !ec;
}

std::string SystemPlatform::loginName() {
  if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  for (const char *var : {"USER", "LOGNAME"})
    if (const char *v = std::getenv(var); v && *v) return v;
  return {};
}

TimeZoneInfo SystemPlatform::timeZone() {
  TimeZoneInfo info;
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (!zone.isValid()) {
    info.biasMinutes = -QDateTime::currentDateTime().offsetFromUtc() / 60;
    return info;
  }
  info.known = true;
  info.standardName = zone.displayName(QTimeZone::StandardTime).toStdString();
  info.daylightName = zone.displayName(QTimeZone::DaylightTime).toStdString();
  info.biasMinutes = -zone.standardTimeOffset(now) / 60;
  info.standardBiasMinutes = 0;
  info.inDaylight = zone.hasDaylightTime() && zone.isDaylightTime(now);
  int daylightOffset = zone.daylightTimeOffset(now);
  if (!info.inDaylight && zone.hasTransitions()) {
    // Outside daylight time the offset of the coming daylight period tells the daylight bias.
    QTimeZone::OffsetData next = zone.nextTransition(now);
    if (next.atUtc.isValid() && next.daylightTimeOffset != 0) daylightOffset = next.daylightTimeOffset;
    else if (zone.hasDaylightTime()) daylightOffset = 3600;
  }
  info.daylightBiasMinutes = -daylightOffset / 60;
  return info;
}

std::vector<std::string> SystemPlatform::removableMountPoints(const std::string &mountsText) {
  std::vector<std::string> roots;
  std::istringstream in(mountsText);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    mountPoint = unescapeMountField(mountPoint);
    for (const char *base : {"/media/", "/run/media/", "/mnt/"}) {
      const std::string prefix = base;
      if (mountPoint.size() > prefix.size() && mountPoint.compare(0, prefix.size(), prefix) == 0) {
        roots.push_back(ProgramPath(mountPoint));
        break;
      }
    }
  }
  return roots;
}

std::vector<std::string> SystemPlatform::removableMediaRoots() {
  std::ifstream in("/proc/mounts");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return removableMountPoints(text.str());
}

std::string SystemPlatform::documentsFallbackDir(const std::string &) {
  return ProgramPath(homeDir()) + "KEPO\\STELO\\";
}

std::string SystemPlatform::passwordFromSettings(const std::string &settingsText) {
  return SettingFromText(settingsText, "instructor_password");
}

std::string SystemPlatform::defaultInstructorPassword() {
  if (const char *env = std::getenv("STELO_INSTRUCTOR_PASSWORD"); env && *env) return env;
  std::ifstream in(CurrentProgramPlaces().SettingsFile);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (std::string pw = passwordFromSettings(text.str()); !pw.empty()) return pw;
  }
  return "TAVO";
}

} // namespace stelo

// What the program needs from the operating system: directories, login name, time zone, removable media, settings.
#pragma once

#include <string>
#include <vector>

namespace stelo {

// The computer's time zone with Windows-style biases in minutes: UT = local time + bias.
struct TimeZoneInfo {
  bool known = false;              // false: no zone information (only biasMinutes is meaningful)
  std::string standardName, daylightName;
  int biasMinutes = 0;             // base bias of the zone
  int standardBiasMinutes = 0;     // added to biasMinutes in standard time
  int daylightBiasMinutes = 0;     // added to biasMinutes in daylight time (usually -60)
  bool inDaylight = false;         // daylight time is in force now
};

// Directories are in the program's path form (ProgramPath of PathUt.h), ending with a separator.
class Platform {
public:
  virtual ~Platform() = default;

  // Directory of the running executable, with a trailing separator.
  virtual std::string programDir() = 0;
  // The process's working directory (no trailing separator guaranteed) and its change.
  virtual std::string currentDir() = 0;
  virtual bool setCurrentDir(const std::string &dir) = 0;
  // The login user name; empty when the system gives none.
  virtual std::string loginName() = 0;
  // Whether the write-protection fallback for the data directory applies.
  virtual bool ntFamily() = 0;
  virtual TimeZoneInfo timeZone() = 0;
  // Roots of mounted removable media (CD-ROM, USB), each with a trailing separator, in search order.
  virtual std::vector<std::string> removableMediaRoots() = 0;
  // The per-user data directory used when the working directory is write-protected (trailing separator).
  virtual std::string documentsFallbackDir(const std::string &loginName) = 0;
  // The built-in instructor password (a setting, never shown or logged).
  virtual std::string defaultInstructorPassword() = 0;
  // Where the instructor's options for every user of this computer (or lab) are kept: read after the data
  // directory's own file, written by "Use As Defaults for All Users?" (trailing separator).
  virtual std::string defaultsDir() { return programDir(); }
};

// The real operating system. On Linux the fallback data directory is $HOME/KEPO/STELO/ and
// removable media are the mount points under /media, /run/media and /mnt.
// The program directory and the settings file are those of ProgramPlaces (the data folder of an
// installed program, else the executable's folder).
// The instructor password comes from STELO_INSTRUCTOR_PASSWORD, else from a line
// "instructor_password=..." in "stelo.conf" (beside the program, or /etc/stelo/ installed), else the
// factory value.
class SystemPlatform : public Platform {
public:
  std::string programDir() override;
  std::string currentDir() override;
  bool setCurrentDir(const std::string &dir) override;
  std::string loginName() override;
  bool ntFamily() override { return true; }
  TimeZoneInfo timeZone() override;
  std::vector<std::string> removableMediaRoots() override;
  std::string documentsFallbackDir(const std::string &loginName) override;
  std::string defaultInstructorPassword() override;
  std::string defaultsDir() override;

  // Mount points of removable media found in a /proc/mounts style text (exposed for tests).
  static std::vector<std::string> removableMountPoints(const std::string &mountsText);
  // The value of "instructor_password=" in a settings text; empty when absent (exposed for tests).
  static std::string passwordFromSettings(const std::string &settingsText);
};

// For tests: every answer is a plain field.
class FakePlatform : public Platform {
public:
  std::string ProgramDir = "\\stelo\\";
  std::string CurrentDir = "\\work";
  bool CanSetCurrentDir = true;
  std::string LoginName = "student";
  bool NTFamily = true;
  TimeZoneInfo Zone;
  std::vector<std::string> MediaRoots;
  std::string FallbackDir; // empty: "\home\" + login + "\KEPO\STELO\"
  std::string InstructorPassword = "TAVO";
  std::string DefaultsDir; // empty: the program directory
  std::vector<std::string> SetDirCalls;

  std::string programDir() override { return ProgramDir; }
  std::string currentDir() override { return CurrentDir; }
  bool setCurrentDir(const std::string &dir) override {
    SetDirCalls.push_back(dir);
    if (CanSetCurrentDir) CurrentDir = dir;
    return CanSetCurrentDir;
  }
  std::string loginName() override { return LoginName; }
  bool ntFamily() override { return NTFamily; }
  TimeZoneInfo timeZone() override { return Zone; }
  std::vector<std::string> removableMediaRoots() override { return MediaRoots; }
  std::string documentsFallbackDir(const std::string &login) override {
    return FallbackDir.empty() ? "\\home\\" + login + "\\KEPO\\STELO\\" : FallbackDir;
  }
  std::string defaultInstructorPassword() override { return InstructorPassword; }
  std::string defaultsDir() override { return DefaultsDir.empty() ? ProgramDir : DefaultsDir; }
};

} // namespace stelo

// The observatory building: start-up, options access and saving, quitting — the main window's model.
#pragma once

#include <memory>
#include <string>

#include "foundations/DateTime.h"
#include "session/Login.h"
#include "session/Options.h"
#include "session/RadiOpts.h"

namespace stelo {

class Prompter;
class Platform;

// The exercises of a lab session, by code.
enum ExerciseCode : int {
  ExerciseAllInstruments = 0,
  ExerciseMovingObject = 1,
  ExerciseStellarSpectra = 2,
  ExerciseClusterPhotometry = 3,
  ExerciseRedshiftDistance = 4,
  ExerciseLargeScaleStructure = 5,
  ExercisePulsars = 6,
  ExerciseClusterHR = 7,
};
inline constexpr int kExerciseCount = 8;

// Title of an exercise as shown in captions, menus and the activity log.
std::string ExerciseTitle(int exercise);

inline constexpr const char *kOptsFile = "OBZ_OPTS.INI";
inline constexpr const char *kOptsVersion = "1.500";
inline constexpr const char *kRadiOptsFile = "OBZ_RADI.INI";

// State and rules of the main window, without widgets.
class Environment {
public:
  Environment(Prompter &prompter, Platform &platform);

  // Start-up: creates the options store and the working copy, sets the clock.
  // False when the application must end (no write-enabled data directory).
  bool Start();

  OptsObj &Store() { return *store_; }
  RadiOptsObj &RadioStore() { return *radioStore_; }
  OptsRec OptsWork;
  RadiOptsRec RadiOptsWork;
  DateTimeObj ObsClock;
  double ClockOffset = 0;

  int Stage = 0;          // 0 logo, 1 title, 2 exercise title, 3 observatory
  int Exercise = -1;      // none chosen yet
  bool LoginDone = false;
  bool OptionsAccess = false;
  bool UpdatesPending = false;
  bool AdminSave = false;
  bool RadioChanged = false;
  bool Quitting = false;

  LoginRec Login;
  LogFileObj Log;

  // After the login (or the demonstration start): the per-user directory, the random generator and
  // the activity log. False when the per-user directory cannot be made: the application must end.
  bool PostLoginSetup();
  // Closing: the logout entry.
  void Close();

  // "&Options and Parameters...": false (after the "USER OPTIONS!" message) without access.
  bool MayOpenOptions();
  // After the options dialog: refresh the working copy; with OK, mark the updates and offer to save.
  void OptionsClosed(bool ok);
  // "&Save Updates": the save question, the write, and the offer to save for all users.
  void SaveUpdates();
  // "E&xit Observatory" or closing the window: the quit question, then pending updates.
  bool ConfirmQuit();

private:
  Prompter &prompter_;
  Platform &platform_;
  std::unique_ptr<OptsObj> store_;
  std::unique_ptr<RadiOptsObj> radioStore_;
};

} // namespace stelo

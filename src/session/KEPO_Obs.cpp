// The observatory building: start-up, options access and saving, quitting.
#include "session/KEPO_Obs.h"

#include "foundations/Platform.h"
#include "foundations/Random.h"
#include "ui/Prompter.h"

namespace stelo {

std::string ExerciseTitle(int exercise) {
  switch (exercise) {
  case ExerciseAllInstruments: return "Virtual Observatory (All Instruments)";
  case ExerciseMovingObject: return "Tracking a Moving Object";
  case ExerciseStellarSpectra: return "Classifying Stellar Spectra";
  case ExerciseClusterPhotometry: return "Photometry of the Pleiades";
  case ExerciseRedshiftDistance: return "Redshifts and the Hubble Law";
  case ExerciseLargeScaleStructure: return "Mapping Large-Scale Structure";
  case ExercisePulsars: return "Pulsars with a Radio Telescope";
  case ExerciseClusterHR: return "Colour-Magnitude Diagram of a Cluster";
  default: return "";
  }
}

Environment::Environment(Prompter &prompter, Platform &platform)
    : prompter_(prompter), platform_(platform), store_(std::make_unique<OptsObj>(prompter, platform)),
      radioStore_(std::make_unique<RadiOptsObj>(prompter)) {}

bool Environment::Start() {
  Stage = 0;
  if (!store_->Init(kOptsFile, kOptsVersion)) return false;
  OptsWork = store_->Opts();
  radioStore_->Init(kRadiOptsFile, OptsWork.PgmDir, kOptsVersion, OptsWork.DataDir);
  RadiOptsWork = radioStore_->Opts();
  ObsClock.SetZone(OptsWork.TimeZoneHrs);
  ClockOffset = 0;
  if (!OptsWork.LoginReqd) {
    // Demonstration mode: no login is asked and the options are open.
    Stage = 1;
    OptionsAccess = true;
    SetDemonstrationIdentity(Login);
    return PostLoginSetup();
  }
  return true;
}

bool Environment::PostLoginSetup() {
  if (Login.StudentID.empty()) SetDemonstrationIdentity(Login);
  LoginDone = true;
  Stage = 1;
  ProgramRandom().SeedFromClock();
  if (!MakeUserDir(OptsWork, Login, prompter_)) return false;
  store_->Opts().UserDir = OptsWork.UserDir;
  RadiOptsWork.UserDir = OptsWork.UserDir;
  radioStore_->Opts().UserDir = OptsWork.UserDir;
  if (OptsWork.EditMode) OptionsAccess = true;
  StartLog(Log, Login, OptsWork);
  return true;
}

void Environment::Close() {
  if (LoginDone) Log.WriteLogout();
}

bool Environment::MayOpenOptions() {
  if (OptionsAccess) return true;
  prompter_.ask("USER OPTIONS!",
                "SUPERVISOR := Many features of this software are controlled by\r\n"
                "option switches and parameters that enable you to tailor the\r\n"
                "exercise to your own needs and preferences.\r\n\r\n"
                "See the technical documentation for details and instructions!",
                Icon::Warning, Buttons::Ok);
  return false;
}

void Environment::OptionsClosed(bool ok) {
  std::string userDir = OptsWork.UserDir;
  OptsWork = store_->Opts();
  OptsWork.UserDir = userDir;
  RadiOptsWork = radioStore_->Opts();
  if (!ok) return;
  OptsWork.CurMinLmda = OptsWork.MinLmda;
  OptsWork.CurMaxLmda = OptsWork.MaxLmda;
  UpdatesPending = true;
  AdminSave = OptsWork.Admin;
  SaveUpdates();
}

void Environment::SaveUpdates() {
  if (!UpdatesPending) return;
  if (prompter_.ask("Save Option Changes?",
                    "Save Updated Parameters in " + OptsWork.DataDir + OptsWork.OptsFileName + "?", Icon::Question,
                    Buttons::YesNo) != Answer::Yes)
    return;
  store_->Opts() = OptsWork;
  if (!store_->WriteFile(OptsWork.DataDir)) return;
  bool radio = RadioChanged;
  if (radio) {
    radioStore_->Opts() = RadiOptsWork;
    radioStore_->WriteFile(OptsWork.DataDir);
  }
  UpdatesPending = false;
  RadioChanged = false;
  if (AdminSave &&
      prompter_.ask("Use As Defaults for All Users?",
                    "Save Updated Parameters in " + OptsWork.PgmDir + OptsWork.OptsFileName + "?", Icon::Question,
                    Buttons::YesNo) == Answer::Yes) {
    bool written = store_->WriteFile(OptsWork.PgmDir);
    if (radio) written = radioStore_->WriteFile(OptsWork.PgmDir) && written;
    if (!written) {
      OptsWork.Admin = false;
      store_->Opts().Admin = false;
    }
  }
}

bool Environment::ConfirmQuit() {
  if (!Quitting) {
    if (prompter_.ask("** Exercise Finished? **", "Are You Sure You Want to Quit This Exercise?", Icon::Stop,
                      Buttons::YesNo) != Answer::Yes)
      return false;
    Quitting = true;
  }
  if (UpdatesPending) SaveUpdates();
  return true;
}

} // namespace stelo

// Outside programs and web pages started from the main window.
#include "session/Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "foundations/PathUt.h"
#include "ui/Prompter.h"
#include "ui/Sound.h"

namespace stelo {

int StartErrorCode(int posixErrno) {
  switch (posixErrno) {
  case ENOENT: return 2;
  case ENOTDIR: return 3;
  case EMFILE:
  case ENFILE: return 4;
  case EACCES:
  case EPERM: return 5;
  case ENOMEM: return 8;
  case ENOEXEC: return 11;
  case E2BIG: return 14;
  default: return posixErrno;
  }
}

std::string StartErrorSuffix(int code) {
  switch (code) {
  case 2: return " - File Not Found";
  case 3: return " - Path Not Found";
  case 4: return " - Too Many Open Files";
  case 5: return " - Access Denied";
  case 8: return " - Not Enough Memory";
  case 11: return " - Program Has Incorrect Format";
  case 14: return " - Out of Memory";
  case 267: return " - Directory Name is Invalid";
  default: return "";
  }
}

std::string AssociationErrorSuffix(int code) {
  switch (code) {
  case 0: return " - Out of Memory or Resources";
  case 2: return " - File Not Found";
  case 3: return " - Path Not Found";
  case 11: return " - Error in Associated .EXE File";
  case 31: return " - No Association for Specified File Type";
  default: return "";
  }
}

// ---- QProcessBackend ----

// Programs are started detached, so that they outlive the observatory; whether one still runs is
// asked of the system by its process id.
struct QProcessBackend::Impl {
  qint64 pid = 0;
};

QProcessBackend::QProcessBackend() : impl_(std::make_unique<Impl>()) {}
QProcessBackend::~QProcessBackend() = default;

namespace {
bool HasPathPart(const std::string &program) { return program.find_first_of("\\/") != std::string::npos; }
QString q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

int QProcessBackend::PreflightErrno(const std::string &program, const std::string &workDir) {
  if (!workDir.empty() && !DirectoryExists(workDir)) return -1; // reported as an invalid directory name
  std::string native;
  if (HasPathPart(program)) {
    native = NativePath(program);
    QFileInfo info(q(native));
    if (!info.exists()) return QFileInfo(info.absolutePath()).isDir() ? ENOENT : ENOTDIR;
  } else {
    native = QStandardPaths::findExecutable(q(program)).toStdString();
    if (native.empty()) return ENOENT;
  }
  if (QFileInfo(q(native)).isDir()) return EACCES;
  if (::access(native.c_str(), X_OK) != 0) return errno == ENOENT ? ENOENT : EACCES;
  return 0;
}

int QProcessBackend::Start(const std::string &program, const std::vector<std::string> &args,
                           const std::string &workDir) {
  int err = PreflightErrno(program, workDir);
  if (err == -1) return 267;
  if (err != 0) return StartErrorCode(err);
  QStringList list;
  for (const std::string &a : args) list << q(a);
  const std::string exe = HasPathPart(program) ? NativePath(program) : program;
  QProcess process;
  process.setProgram(q(exe));
  process.setArguments(list);
  process.setWorkingDirectory(workDir.empty() ? QDir::currentPath() : q(NativePath(workDir)));
  qint64 pid = 0;
  if (!process.startDetached(&pid)) return StartErrorCode(ENOEXEC);
  impl_->pid = pid;
  return 0;
}

bool QProcessBackend::Running() {
  if (impl_->pid <= 0) return false;
  if (::kill(static_cast<pid_t>(impl_->pid), 0) == 0 || errno == EPERM) return true;
  impl_->pid = 0;
  return false;
}

int QProcessBackend::FindExecutable(const std::string &file, std::string &program) {
  if (!FileExists(file)) return 2;
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return 31;
  program = opener.toStdString();
  return 0;
}

ProcessBackendFactory DefaultProcessBackendFactory() {
  return [] { return std::make_unique<QProcessBackend>(); };
}

// ---- OutsideProgram ----

OutsideProgram::OutsideProgram(std::string kind, std::string failCaption, std::unique_ptr<ProcessBackend> backend)
    : kind_(std::move(kind)), failCaption_(std::move(failCaption)), backend_(std::move(backend)) {}

bool OutsideProgram::AlreadyRunning(Prompter &prompter, SoundPlayer &sound) {
  if (!backend_->Running()) return false;
  sound.beep(Beep::Warning);
  prompter.ask("Module Already Loaded",
               "The " + kind_ + " Program is Already Running.\r\n\r\nUse Alt-Tab to Scan Current Modules.",
               Icon::Information, Buttons::Ok);
  return true;
}

bool OutsideProgram::Run(const std::string &program, const std::vector<std::string> &args,
                         const std::string &workDir, Prompter &prompter) {
  const int code = backend_->Start(program, args, workDir);
  if (code == 0) return true;
  prompter.ask(failCaption_,
               "Unable to Execute " + program + "\r\n\r\nCode = " + std::to_string(code) + StartErrorSuffix(code),
               Icon::Stop, Buttons::Ok);
  return false;
}

void DesktopWebBrowser::OpenUrl(const std::string &url) { QDesktopServices::openUrl(QUrl(q(url))); }

} // namespace stelo

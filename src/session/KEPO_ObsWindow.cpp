// The main window: menus and painting; every rule is in the Environment model.
#include "session/KEPO_ObsWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "session/LoginDlg.h"
#include "session/OptionsDlg.h"
#include "session/RadiOptsDlg.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {
QString q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TEnvironment1::TEnvironment1(Prompter &prompter, Platform &platform, QWidget *parent)
    : QMainWindow(parent), prompter_(prompter), platform_(platform), env_(prompter, platform) {
  setWindowTitle("STELO Virtual Observatory");
  // The picture area is 632 x 434; the window cannot be maximised.
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  auto *picture = new QWidget(this);
  picture->setFixedSize(632, 434);
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCentralWidget(picture);

  QMenu *file = addMenu("&File");
  QAction *login = addAction(file, "&Login...", true);
  connect(login, &QAction::triggered, this, [this] { Login1Click(); });
  QMenu *run = file->addMenu("&Run Exercise...");
  menus_["&Run Exercise..."] = run;
  run->setEnabled(false);
  for (int e = 1; e < kExerciseCount; ++e) addAction(run, "&" + std::to_string(e) + " " + ExerciseTitle(e), false);
  addAction(run, "&Virtual Observatory (All Instruments)", false);
  addAction(file, "Set Observation &Date/Time, ID...", false);
  file->addSeparator();
  QAction *options = addAction(file, "&Options and Parameters...", true);
  connect(options, &QAction::triggered, this, [this] { Options1Click(); });
  QAction *save = addAction(file, "&Save Updates", false);
  connect(save, &QAction::triggered, this, [this] { SaveUpdates1Click(); });
  file->addSeparator();
  QAction *exit = addAction(file, "E&xit Observatory", true);
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu *scopes = addMenu("Tele&scopes");
  scopes->setEnabled(false);
  addAction(scopes, "Access &0.4 Meter", false);
  addAction(scopes, "Access &1.0 Meter", false);
  addAction(scopes, "Access &4.0 Meter", false);
  addAction(scopes, "&Radio", false);
  QMenu *request = scopes->addMenu("&Request Time");
  menus_["&Request Time"] = request;
  addAction(request, "Request &1.0 Meter Telescope", false);
  addAction(request, "Request &4.0 Meter Telescope", false);

  QMenu *tools = addMenu("&Tools");
  tools->setEnabled(false);
  QMenu *window = addMenu("Window ");
  window->setEnabled(false);

  QMenu *help = addMenu("&Help");
  addAction(help, "&On Help", false);
  addAction(help, "&Topics...", false);
  addAction(help, "&User", false);
  help->addSeparator();
  QAction *about = addAction(help, "&About...", true);
  connect(about, &QAction::triggered, this, [this] {
    prompter_.ask("About STELO", "STELO Virtual Observatory\r\nVersion 1.500", Icon::Information, Buttons::Ok);
  });
}

QMenu *TEnvironment1::addMenu(const std::string &caption) {
  QMenu *m = menuBar()->addMenu(q(caption));
  menus_[caption] = m;
  return m;
}

QAction *TEnvironment1::addAction(QMenu *menu, const std::string &caption, bool enabled) {
  QAction *a = menu->addAction(q(caption));
  a->setEnabled(enabled);
  actions_[caption] = a;
  return a;
}

QAction *TEnvironment1::action(const std::string &caption) const {
  auto it = actions_.find(caption);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu *TEnvironment1::menu(const std::string &caption) const {
  auto it = menus_.find(caption);
  return it == menus_.end() ? nullptr : it->second;
}

bool TEnvironment1::StartUp() {
  if (!env_.Start()) return false;
  refreshMenus();
  update();
  return true;
}

void TEnvironment1::refreshMenus() {
  const OptsRec &o = env_.OptsWork;
  action("&Login...")->setEnabled(!env_.LoginDone);
  menu("&Run Exercise...")->setEnabled(env_.LoginDone && env_.Exercise < 0);
  action("&Save Updates")->setEnabled(env_.UpdatesPending);
  action("&On Help")->setEnabled(!o.OnHlp.empty());
  action("&On Help")->setVisible(!o.OnHlp.empty());
  action("&User")->setVisible(!o.UsrHlp.empty());
}

void TEnvironment1::Login1Click() {
  if (env_.LoginDone) return;
  TLoginDlg dlg(env_.Login, env_.OptsWork, prompter_, this);
  dlg.exec();
  LoginOutcome outcome = OptionsAccessAtLogin(env_.Login, env_.OptsWork, prompter_, [this] { return RunOptionsDialog(); });
  if (outcome.retainOptionsAccess) env_.OptionsAccess = true;
  if (!env_.PostLoginSetup()) {
    // No per-user directory: the application ends.
    env_.Quitting = true;
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  refreshMenus();
  update();
}

void TEnvironment1::Options1Click() {
  if (!env_.MayOpenOptions()) return;
  RunOptionsDialog();
}

bool TEnvironment1::RunOptionsDialog() {
  auto dlg = TOptionsDlg::Create(&env_.Store(), prompter_, this);
  if (!dlg) return false;
  env_.Store().Opts() = env_.OptsWork;
  env_.RadioStore().Opts() = env_.RadiOptsWork;
  dlg->setRadioDialog([this, d = dlg.get()] { return TRadiOptsDlg::Run(env_.RadioStore(), prompter_, d); });
  dlg->setRadioDefaults([this] { env_.RadioStore().SetDefaults(); });
  bool ok = dlg->exec() == QDialog::Accepted;
  if (dlg->radioChanged()) env_.RadioChanged = true;
  env_.OptionsClosed(ok);
  refreshMenus();
  return ok;
}

void TEnvironment1::SaveUpdates1Click() {
  env_.SaveUpdates();
  refreshMenus();
}

void TEnvironment1::closeEvent(QCloseEvent *event) {
  if (env_.ConfirmQuit()) {
    env_.Close();
    event->accept();
  } else {
    event->ignore();
  }
}

void TEnvironment1::paintEvent(QPaintEvent *) {
  // Until the bitmaps are installed the logo stage is drawn as a plain title.
  QPainter p(this);
  QRect area = centralWidget()->geometry();
  p.fillRect(area, Qt::black);
  p.setPen(QColor(200, 200, 255));
  QFont f = p.font();
  f.setPointSize(28);
  p.setFont(f);
  p.drawText(area, Qt::AlignCenter, env_.Stage == 0 ? "STELO" : "STELO Virtual Observatory");
}

} // namespace stelo

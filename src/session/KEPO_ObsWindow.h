// The main window: the observatory building with its menus; shows the Environment model.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "session/KEPO_Obs.h"

class QAction;
class QMenu;

namespace stelo {

class Prompter;
class Platform;

class TEnvironment1 : public QMainWindow {
  Q_OBJECT
public:
  TEnvironment1(Prompter &prompter, Platform &platform, QWidget *parent = nullptr);

  // Runs the start-up; false when the application must end.
  bool StartUp();
  Environment &model() { return env_; }

  // Menu entries by their caption (with the "&"), for tests and for later windows.
  QAction *action(const std::string &caption) const;
  QMenu *menu(const std::string &caption) const;

  void Login1Click();
  void Options1Click();
  void SaveUpdates1Click();

protected:
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QMenu *addMenu(const std::string &caption);
  QAction *addAction(QMenu *menu, const std::string &caption, bool enabled);
  void refreshMenus();
  // Opens the options dialog on the stores; true when it was closed with OK.
  bool RunOptionsDialog();

  Prompter &prompter_;
  Platform &platform_;
  Environment env_;
  std::map<std::string, QAction *> actions_;
  std::map<std::string, QMenu *> menus_;
};

} // namespace stelo

// The program's help: one help text window and the topic lists, opened by every window's "&Help".
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "help/Helplst.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace stelo {

class THelpWin;
struct OptsRec;
struct LoginRec;

// Made once by the main window. Windows reach it through Instance(); while there is none, their help
// entries are not offered.
class HelpDesk : public QObject {
  Q_OBJECT
public:
  HelpDesk(Prompter &prompter, SoundPlayer *sound, std::string pgmDir);
  ~HelpDesk() override;
  static HelpDesk *Instance();

  std::string PgmDir;
  const OptsRec *Opts = nullptr;    // for the printed page
  const LoginRec *Login = nullptr;

  // A window's "&Help": loads the list (once), shows the topic list and the chosen topic.
  void ShowHelpList(const std::string &listName);
  // "&On Help" and "&User": a help file under a topic name, with the history emptied.
  void ShowHelpFile(const std::string &fileName, const std::string &topic);
  // A named topic of a list ("About This Exercise"); false when the list has no such topic.
  bool ShowListTopic(const std::string &listName, const std::string &topic);
  // Whether a help list name names a list file that reads (checked without messages, remembered).
  bool ListLoads(const std::string &listName);
  // Whether a help file exists.
  bool FileAvailable(const std::string &fileName) const;

  // The list loaded for a name (null before it was loaded or when it did not load).
  HelpList *List(const std::string &listName);
  THelpWin &HelpWindow();

  // Chooses a topic of a list: the modal "Select Help Topic" dialog unless a test replaces it.
  std::function<std::optional<int>(HelpList &)> ChooseTopic;
  // The list file of the last topic list shown (for tests and the screenshots).
  std::string LastListShown;

private:
  std::optional<int> RunTopicList(HelpList &list);
  Prompter &prompter_;
  SoundPlayer *sound_;
  std::map<std::string, std::unique_ptr<HelpList>> lists_;
  std::unique_ptr<THelpWin> window_;
};

// Adds a "&Help" entry to a window's menu bar (or a "Help" button). It is offered while there is a help
// desk, enabled when listName() names a list, and opens that list. The state is refreshed each time the
// window is shown.
QAction *AddHelpMenu(QMenuBar *bar, QWidget *window, std::function<std::string()> listName);
void WireHelpButton(QPushButton *button, QWidget *window, std::function<std::string()> listName);

// The help files of a panel with a help menu of its own (the radio telescope panel).
struct PanelHelpNames {
  std::string OnHelp;   // help file of "On &Help"
  std::string Topics;   // help list of "&Topics..." and "&About This Exercise..."
  std::string User;     // help file of "&User"
};
// Adds the "&Help" menu with "On &Help", "&Topics...", "&User" and "&About This Exercise...": each entry
// is visible only when its file is configured and there is a help desk.
QMenu *AddPanelHelpMenu(QMenuBar *bar, QWidget *window, std::function<PanelHelpNames()> names);

} // namespace stelo

// The program's help: one help text window and the topic lists.
#include "help/HelpDesk.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "help/HelpLstWindow.h"
#include "help/HelpTxtWindow.h"
#include "ui/Prompter.h"

namespace stelo {

namespace {
HelpDesk *gDesk = nullptr;

// Refreshes a help control each time its window is shown.
class HelpRefresher : public QObject {
public:
  HelpRefresher(QObject *parent, std::function<void()> refresh) : QObject(parent), refresh_(std::move(refresh)) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Show) refresh_();
    return false;
  }

private:
  std::function<void()> refresh_;
};
} // namespace

HelpDesk::HelpDesk(Prompter &prompter, SoundPlayer *sound, std::string pgmDir)
    : PgmDir(std::move(pgmDir)), prompter_(prompter), sound_(sound) {
  gDesk = this;
}

HelpDesk::~HelpDesk() {
  if (gDesk == this) gDesk = nullptr;
}

HelpDesk *HelpDesk::Instance() { return gDesk; }

THelpWin &HelpDesk::HelpWindow() {
  if (!window_) {
    window_ = std::make_unique<THelpWin>(prompter_);
    window_->ChooseTopic = [this](HelpList &list) { return RunTopicList(list); };
  }
  window_->model().PgmDir = PgmDir;
  window_->PrintOpts = Opts;
  window_->PrintLogin = Login;
  return *window_;
}

std::optional<int> HelpDesk::RunTopicList(HelpList &list) {
  LastListShown = list.Path;
  if (ChooseTopic) return ChooseTopic(list);
  THelpLstDlg dlg(prompter_, sound_);
  return dlg.Run(&list);
}

HelpList *HelpDesk::List(const std::string &listName) {
  auto it = lists_.find(PgmDir + listName);
  return it != lists_.end() && it->second->Loaded ? it->second.get() : nullptr;
}

bool HelpDesk::ListLoads(const std::string &listName) {
  if (listName.empty()) return false;
  if (List(listName)) return true;
  const std::string path = PgmDir + listName;
  std::string bytes;
  int code = ReadFileBytes(path, bytes);
  if (code) return false;
  std::optional<std::vector<HelpEntry>> entries = ParseHelpList(bytes, code);
  if (!entries) return false;
  auto list = std::make_unique<HelpList>();
  list->Path = path;
  list->Entries = std::move(*entries);
  list->Loaded = true;
  lists_[path] = std::move(list);
  return true;
}

bool HelpDesk::FileAvailable(const std::string &fileName) const {
  return !fileName.empty() && FileExists(PgmDir + fileName);
}

void HelpDesk::ShowHelpList(const std::string &listName) {
  if (listName.empty()) return;
  const std::string path = PgmDir + listName;
  if (!List(listName)) lists_[path] = std::make_unique<HelpList>(LoadHelpList(path, prompter_));
  HelpList &list = *lists_[path];
  if (!list.Loaded) {
    lists_.erase(path); // tried again at the next use
    return;
  }
  std::optional<int> chosen = RunTopicList(list);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(list.Entries.size())) return;
  THelpWin &win = HelpWindow();
  win.model().CurrentList = &list;
  win.ShowTopic(list.Entries[*chosen], false);
}

bool HelpDesk::ShowListTopic(const std::string &listName, const std::string &topic) {
  if (!ListLoads(listName)) return false;
  HelpList &list = *List(listName);
  const int at = FindTopic(list.Entries, topic, 0, false);
  if (at < 0) return false;
  list.LastChosen = at;
  THelpWin &win = HelpWindow();
  win.model().CurrentList = &list;
  return win.ShowTopic(list.Entries[at], false);
}

void HelpDesk::ShowHelpFile(const std::string &fileName, const std::string &topic) {
  THelpWin &win = HelpWindow();
  win.model().CurrentList = nullptr;
  win.ShowTopic(HelpEntry{topic, fileName}, false);
}

QAction *AddHelpMenu(QMenuBar *bar, QWidget *window, std::function<std::string()> listName) {
  QAction *help = bar->addAction("&Help");
  QObject::connect(help, &QAction::triggered, help, [listName] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowHelpList(listName());
  });
  auto refresh = [help, listName] {
    help->setVisible(HelpDesk::Instance() != nullptr);
    help->setEnabled(HelpDesk::Instance() && !listName().empty());
  };
  refresh();
  window->installEventFilter(new HelpRefresher(window, refresh));
  return help;
}

void WireHelpButton(QPushButton *button, QWidget *window, std::function<std::string()> listName) {
  QObject::connect(button, &QPushButton::clicked, button, [listName] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowHelpList(listName());
  });
  auto refresh = [button, listName] {
    button->setVisible(HelpDesk::Instance() != nullptr);
    button->setEnabled(HelpDesk::Instance() && !listName().empty());
  };
  refresh();
  window->installEventFilter(new HelpRefresher(window, refresh));
}

QMenu *AddPanelHelpMenu(QMenuBar *bar, QWidget *window, std::function<PanelHelpNames()> names) {
  QMenu *menu = bar->addMenu("&Help");
  QAction *onHelp = menu->addAction("On &Help", menu, [names] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowHelpFile(names().OnHelp, "On Help");
  });
  QAction *topics = menu->addAction("&Topics...", menu, [names] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowHelpList(names().Topics);
  });
  QAction *user = menu->addAction("&User", menu, [names] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowHelpFile(names().User, "User Help");
  });
  menu->addSeparator();
  QAction *about = menu->addAction("&About This Exercise...", menu, [names] {
    if (HelpDesk *desk = HelpDesk::Instance()) desk->ShowListTopic(names().Topics, "About This Exercise");
  });
  auto refresh = [menu, onHelp, topics, user, about, names] {
    const PanelHelpNames n = names();
    const bool desk = HelpDesk::Instance() != nullptr;
    onHelp->setVisible(desk && !n.OnHelp.empty());
    topics->setVisible(desk && !n.Topics.empty());
    user->setVisible(desk && !n.User.empty());
    about->setVisible(desk && !n.Topics.empty());
    menu->menuAction()->setVisible(desk);
  };
  refresh();
  window->installEventFilter(new HelpRefresher(window, refresh));
  return menu;
}

} // namespace stelo

// The help text window THelpWin: shows one topic, follows related topics, goes back, searches and prints.
#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "help/Helptxt.h"

class QAction;
class QListWidget;
class QPrinter;

namespace stelo {

class TGetSrchStrDlg;

class THelpWin : public QMainWindow {
  Q_OBJECT
public:
  THelpWin(Prompter &prompter, QWidget *parent = nullptr);

  HelpTextObj &model() { return model_; }
  QListWidget *listBox() const { return list_; }
  QAction *printAction() const { return print_; }
  QAction *searchAction() const { return search_; }
  QAction *topicsAction() const { return topics_; }
  QAction *closeAction() const { return close_; }
  QAction *backAction() const { return back_; }
  TGetSrchStrDlg &searchDialog() { return *searchDlg_; }

  // Shows an entry's topic in the window; true when it is shown.
  bool ShowTopic(const HelpEntry &entry, bool keepHistory);
  // Double click on a displayed line.
  void LineDoubleClicked(int line);
  void BackClick();
  void SearchTextClick();
  void ShowTopicsClick();
  void PrintTopicClick();
  void PrintTo(QPrinter &printer);

  // The topic list of "Show Help &Topics..." (the help desk's): the chosen index of the current list.
  std::function<std::optional<int>(HelpList &)> ChooseTopic;
  // For the printed page.
  const OptsRec *PrintOpts = nullptr;
  const LoginRec *PrintLogin = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void Refresh();
  HelpTextObj model_;
  QListWidget *list_;
  QAction *print_, *search_, *topics_, *close_, *back_;
  TGetSrchStrDlg *searchDlg_;
  bool sized_ = false;
};

} // namespace stelo

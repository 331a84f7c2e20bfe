// The topic list dialog THelpLstDlg ("Select Help Topic"): lists a window's help topics and returns the chosen one.
#pragma once

#include <QDialog>
#include <optional>

#include "help/Helplst.h"

class QAction;
class QListWidget;

namespace stelo {

class TGetSrchStrDlg;

class THelpLstDlg : public QDialog {
  Q_OBJECT
public:
  THelpLstDlg(Prompter &prompter, SoundPlayer *sound, QWidget *parent = nullptr);

  // Fills the dialog from a list (after "No Help List to Display!" it shows nothing and returns false).
  bool Prepare(HelpList *list);
  // Prepare, then the modal dialog: the chosen entry's index, or nothing.
  std::optional<int> Run(HelpList *list);

  HelpTopicListObj &model() { return model_; }
  QListWidget *listBox() const { return list_; }
  QAction *findAction() const { return find_; }
  QAction *readAction() const { return read_; }
  QAction *closeAction() const { return close_; }
  TGetSrchStrDlg &searchDialog() { return *search_; }

  void FindTopicClick();
  void ReadTopicClick();
  void CloseTopicsClick();

private:
  void SyncSelection();
  HelpTopicListObj model_;
  QListWidget *list_;
  QAction *find_, *read_, *close_;
  TGetSrchStrDlg *search_;
};

} // namespace stelo

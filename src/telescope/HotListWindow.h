// The hot list windows: the list window "Select Object for Observation" and the verification dialog "Add/Edit Hot List Entry".
#pragma once

#include <QDialog>

#include <string>

#include "telescope/HotList.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace stelo {

class TGetSrchStrDlg; // the search dialog of the text list windows

// "Add/Edit Hot List Entry": the view of HOVerify. Holds one ObjctDat for the whole run.
class THOVerifyDlg : public QDialog {
  Q_OBJECT
public:
  explicit THOVerifyDlg(Prompter &prompter, QWidget *parent = nullptr);

  ObjctDat Dat;
  // Shows the dialog modally on dat; after OK dat holds the validated entry and true is returned.
  bool Run(ObjctDat &dat);

  QLineEdit *nameEdit() const { return name_; }
  QLineEdit *raHoursEdit() const { return raH_; }
  QLineEdit *raMinutesEdit() const { return raM_; }
  QLineEdit *raSecondsEdit() const { return raS_; }
  QLineEdit *decDegreesEdit() const { return decD_; }
  QLineEdit *decMinutesEdit() const { return decM_; }
  QLineEdit *decSecondsEdit() const { return decS_; }
  QLineEdit *commentEdit() const { return comment_; }
  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }

  // Fills the entries from Dat (done on every showing).
  void FillFromDat();
  HOVerifyFields Fields() const;

public slots:
  void OKBtnClick();

protected:
  void showEvent(QShowEvent *e) override;

private:
  Prompter &prompter_;
  QLineEdit *name_ = nullptr, *raH_ = nullptr, *raM_ = nullptr, *raS_ = nullptr, *decD_ = nullptr,
            *decM_ = nullptr, *decS_ = nullptr, *comment_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
};

// The hot list window: the lines of the one hot list of the run, shown modally; hidden when closed.
class THotListForm1 : public QDialog {
  Q_OBJECT
public:
  THotListForm1(HotListObj &model, Prompter &prompter, QWidget *parent = nullptr);

  HotListObj &model() { return model_; }
  THOVerifyDlg &verifyDialog() { return *verify_; }

  // Prepares the window (lines, size, selection, menus, caption) and shows it modally; afterwards the
  // model's SlewChosen, ChosenRA and ChosenDec tell whether and where to slew.
  void ShowModal();
  // Prepares without showing (also done by ShowModal); for screenshots and tests.
  void Prepare();
  // Refreshes the lines, the selection and the menus from the model.
  void SyncFromModel();

  QListWidget *list() const { return list_; }
  QAction *slewAction() const { return slewAct_; }
  QAction *editAction() const { return editAct_; }
  QAction *deleteAction() const { return deleteAct_; }
  QAction *undoAction() const { return undoAct_; }
  QAction *popupUndoAction() const { return popUndoAct_; }
  QAction *saveAction() const { return saveAct_; }
  QAction *printAction() const { return printAct_; }
  QAction *searchAction() const { return searchAct_; }
  QMenu *selectionMenu() const { return selMenu_; }
  QMenu *popupMenu() const { return popup_; }
  TGetSrchStrDlg &findDialog() { return *find_; }

public slots:
  void SlewToSelection1Click();
  void EditSelection1Click();
  void DeleteSelection1Click();
  void UndoEditDelete1Click();
  void SaveList1Click();
  void Search1Click();
  void Print1Click();

protected:
  bool eventFilter(QObject *obj, QEvent *e) override;

private:
  int Selected() const;
  void Select(int line);

  HotListObj &model_;
  Prompter &prompter_;
  THOVerifyDlg *verify_ = nullptr;
  TGetSrchStrDlg *find_ = nullptr;
  QListWidget *list_ = nullptr;
  QMenu *selMenu_ = nullptr, *popup_ = nullptr;
  QAction *slewAct_ = nullptr, *editAct_ = nullptr, *deleteAct_ = nullptr, *undoAct_ = nullptr;
  QAction *popSlewAct_ = nullptr, *popEditAct_ = nullptr, *popDeleteAct_ = nullptr, *popUndoAct_ = nullptr;
  QAction *saveAct_ = nullptr, *printAct_ = nullptr, *searchAct_ = nullptr;
};

} // namespace stelo

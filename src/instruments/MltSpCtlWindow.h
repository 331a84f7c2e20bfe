// The multi-channel spectrometer's control window "KEPO Multi-Channel Spectrometer Control": selection, exposure, the read-outs; it owns the list window.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "instruments/MltSpCtl.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace stelo {

class TMSpecListForm1;

class TMultSpCntrl : public QWidget {
  Q_OBJECT
public:
  TMultSpCntrl(MultiSpecControl &model, Prompter &prompter, QWidget *parent = nullptr);
  ~TMultSpCntrl() override;

  MultiSpecControl &model() { return model_; }
  TMSpecListForm1 *listWindow() const { return listWindow_.get(); }
  QTimer *timer() const { return timer_; }
  QLineEdit *exposureEdit() const { return exposure_; }
  QPushButton *initButton() const { return init_; }
  QPushButton *goButton() const { return go_; }
  QPushButton *stopButton() const { return stop_; }
  QAction *selectAction() const { return select_; }
  QAction *clearAction() const { return clear_; }
  QAction *viewSaveAction() const { return viewSave_; }
  QLabel *timerReadout() const { return timerText_; }
  QLabel *snReadout() const { return snText_; }
  QLabel *objectsReadout() const { return objectsText_; }
  // "&Print Selection Field..." prints the telescope view (set by the telescope panel's owner).
  std::function<void()> PrintSelectionField;
  void SyncFromModel();

protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  void ShowList();
  MultiSpecControl &model_;
  Prompter &prompter_;
  QTimer *timer_ = nullptr;
  QLineEdit *exposure_ = nullptr;
  QPushButton *init_ = nullptr, *go_ = nullptr, *stop_ = nullptr;
  QAction *select_ = nullptr, *clear_ = nullptr, *viewSave_ = nullptr, *help_ = nullptr;
  QMenu *objectsMenu_ = nullptr;
  QLabel *timerText_ = nullptr, *snText_ = nullptr, *objectsText_ = nullptr, *light_ = nullptr;
  std::unique_ptr<TMSpecListForm1> listWindow_;
  bool closingFromModel_ = false;
};

} // namespace stelo

// The pulsar parameters window ("Pulsar Parameters") and its find dialog ("Find Pulsar Data").
#pragma once

#include <QDialog>
#include <functional>

#include "radio/PlsrData.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace stelo {

class TSearchInput1 : public QDialog {
  Q_OBJECT
public:
  explicit TSearchInput1(QWidget *parent = nullptr);
  QLineEdit *nameEdit() const { return name_; }
  QRadioButton *j2000Button() const { return j2000_; }
  QRadioButton *b1950Button() const { return b1950_; }

private:
  QLineEdit *name_;
  QRadioButton *b1950_, *j2000_;
};

class TPlsrDataForm1 : public QDialog {
  Q_OBJECT
public:
  TPlsrDataForm1(PlsrList &list, Prompter &prompter, QWidget *parent = nullptr);
  PlsrDataModel &model() { return model_; }
  // Activation: the record of the current pulsar (or the first) at the date jd; idMode picks the find
  // dialog's first choice.
  void Activate(const std::string &currentJName, const std::string &currentBName, int idMode, Extended jd);
  void SyncFromModel();
  QPushButton *nextButton() const { return next_; }
  QPushButton *prevButton() const { return prev_; }
  QPushButton *updateButton() const { return update_; }
  QLineEdit *dateEdit() const { return date_; }
  QLineEdit *densityEdit() const { return density_; }
  QLabel *valueLabel() const { return values_; }
  TSearchInput1 *findDialog() const { return find_; }
  // Runs the find dialog (tests call it with the dialog already filled and exec replaced).
  std::function<int(QDialog &)> Exec = [](QDialog &d) { return d.exec(); };

private:
  void FindPulsar();
  PlsrDataModel model_;
  Extended now_ = 0;
  bool findInitialised_ = false;
  std::string currentJ_, currentB_;
  int idMode_ = 1;
  QLabel *values_;
  QLineEdit *date_, *density_;
  QPushButton *next_, *prev_, *update_;
  TSearchInput1 *find_;
};

} // namespace stelo

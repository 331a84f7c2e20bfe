// The progress window with time estimate TGaugeForm2 (percentage, elapsed and remaining time, cancel), and its model.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "help/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace stelo {

class Prompter;

// The state and texts of the progress window. Times are day serials from Now().
class Gauge2Obj : public ProgressGauge {
public:
  explicit Gauge2Obj(Prompter &prompter) : prompter_(prompter) {}

  std::function<double()> Now; // day serial; the computer's clock when unset

  void Begin(const std::string &title, const std::string &dirText, double total,
             const std::string &cancelQuestion) override;
  void Update(const std::string &dirText, const std::string &countText, double count) override;
  void Restart(double count) override;
  void Finish() override;
  // The Cancel button: the kept question; Yes stops the run (Running false) and finishes.
  void CancelClick();
  bool Running() const override { return running_; }

  std::string Caption, DirText, Percent, Elapsed, Remaining, Records;
  int Gauge = 0;
  bool OkVisible = false, CancelVisible = true;
  bool Closed = false; // a confirmed cancel closes the window

  // The "Elapsed Time:" form of a time in days: whole hours + " Hr " + minutes with 2 decimals + " Min".
  static std::string HoursMinutesText(double days);

private:
  double NowSerial_() const;
  Prompter &prompter_;
  double total_ = 0, base_ = 0, start_ = 0, carried_ = 0, current_ = 0;
  std::string question_;
  bool running_ = false;
};

class TGaugeForm2 : public QDialog, public ProgressGauge {
  Q_OBJECT
public:
  explicit TGaugeForm2(Prompter &prompter, QWidget *parent = nullptr);
  ~TGaugeForm2() override;
  // The one progress window of the program (null before it is made).
  static TGaugeForm2 *Instance();

  Gauge2Obj &model() { return model_; }
  void Begin(const std::string &title, const std::string &dirText, double total,
             const std::string &cancelQuestion) override;
  void Update(const std::string &dirText, const std::string &countText, double count) override;
  void Restart(double count) override { model_.Restart(count); }
  void Finish() override;
  bool Running() const override { return model_.Running(); }

  QPushButton *okButton() const { return ok_; }
  QPushButton *cancelButton() const { return cancel_; }
  QProgressBar *gauge() const { return gauge_; }
  QLabel *percentLabel() const { return percent_; }
  QLabel *elapsedLabel() const { return elapsed_; }
  QLabel *remainingLabel() const { return remaining_; }
  QLabel *recordsLabel() const { return records_; }
  QLabel *dirLabel() const { return dir_; }

private:
  void Sync();
  Gauge2Obj model_;
  QProgressBar *gauge_;
  QLabel *dir_, *percent_, *elapsed_, *remaining_, *records_;
  QPushButton *ok_, *cancel_;
};

} // namespace stelo

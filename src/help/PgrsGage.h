// The plain progress window TGaugeForm1: a file text and a percentage gauge for one long step.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

namespace stelo {

class TGaugeForm1 : public QDialog {
  Q_OBJECT
public:
  explicit TGaugeForm1(QWidget *parent = nullptr);

  // Caption, "File:" text, gauge at 0 and the total; the window is shown and repainted.
  void Begin(const std::string &title, const std::string &fileText, double total);
  // The gauge to round(count x 100 / total), repainted at once.
  void Update(double count);

  int Percent() const;
  QLabel *fileLabel() const { return file_; }

private:
  QLabel *file_;
  QProgressBar *gauge_;
  double total_ = 0;
};

} // namespace stelo

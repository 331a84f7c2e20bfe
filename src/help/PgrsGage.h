// The plain progress window TGaugeForm1 ("File:" and a percentage gauge), used by the orbit subset writer.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

namespace stelo {

// The gauge position for count of total records: round(count x 100 / total), 0 for an empty total.
int GaugePercent(double count, double total);

class TGaugeForm1 : public QDialog {
  Q_OBJECT
public:
  explicit TGaugeForm1(QWidget *parent = nullptr);
  ~TGaugeForm1() override;
  // The program's window (the first one made), or null before it exists.
  static TGaugeForm1 *Instance();

  void Begin(const std::string &title, const std::string &fileText, double total);
  void Update(double count);

  QProgressBar *gauge() const { return gauge_; }
  int Percent() const;
  QLabel *fileLabel() const { return file_; }

private:
  QLabel *file_;
  QProgressBar *gauge_;
  double total_ = 0;
};

} // namespace stelo

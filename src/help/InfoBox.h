// The information window TInfoForm: a one-message notice that stays on top while a long step runs.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace stelo {

class TInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TInfoForm(QWidget *parent = nullptr);
  ~TInfoForm() override;
  static TInfoForm *Instance();

  // Sets the caption and the text, shows the window and paints it at once.
  void ShowNotice(const std::string &caption, const std::string &text);
  QLabel *label() const { return label_; }

private:
  QLabel *label_;
};

} // namespace stelo

// The "Naked Eye Star" window: position and brightness of the naked-eye star identified under the pointer.
#pragma once

#include <QDialog>

#include "sky/Nkd_Eye.h"

class QLineEdit;
class QPushButton;

namespace stelo {

class TNkdEyeDataForm : public QDialog {
  Q_OBJECT
public:
  explicit TNkdEyeDataForm(QWidget *parent = nullptr);
  // Fills the three lines from a star of the naked-eye list.
  void SetStar(const NakedEyeStar &star);
  QLineEdit *raField() const { return ra_; }
  QLineEdit *decField() const { return dec_; }
  QLineEdit *vField() const { return v_; }
  QPushButton *okButton() const { return ok_; }

private:
  QLineEdit *ra_, *dec_, *v_;
  QPushButton *ok_;
};

} // namespace stelo

// The multi-channel spectrometer's spectrum windows (plot, information, save, print), the list window "Spectra From Multi-channel Spectrometer" and the one-line input dialog.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instruments/MltSpDsp.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QSpinBox;
class QTimer;

namespace stelo {

class TInfoListForm1;
class InfoListObj;

// Draws one multi-channel spectrum (axes, ticks, labels, the spectrum) in plot units.
void DrawMSpecPlot(QPainter &p, const MSpecDisplay &d);

// "&OK" copies the text back, "&Cancel" leaves it.
class TStrIpDlg : public QDialog {
  Q_OBJECT
public:
  TStrIpDlg(const std::string &caption, const std::string &label, const std::string &text, QWidget *parent = nullptr);
  std::string Text() const;
  QLineEdit *edit() const { return edit_; }

private:
  QLineEdit *edit_;
};

// One spectrum window; owned by the list window with its entry.
class TMSpecDsplyForm1 : public QWidget {
  Q_OBJECT
public:
  TMSpecDsplyForm1(MSpecListObj &list, int index, Prompter &prompter, QWidget *parent = nullptr);
  ~TMSpecDsplyForm1() override;
  QSize sizeHint() const override { return {450, 215}; }
  QAction *saveAction() const { return save_; }
  void Refresh();
  // The printed page of this spectrum (also used by tests with a PDF printer).
  void PrintTo(QPainter &p, int dpiX, int dpiY);

public slots:
  void Save1Click();
  void Information1Click();
  void Print1Click();

protected:
  void paintEvent(QPaintEvent *) override;
  void changeEvent(QEvent *e) override;

private:
  MSpecListObj &list_;
  int index_;
  Prompter &prompter_;
  QAction *save_ = nullptr;
  std::unique_ptr<InfoListObj> info_;
  std::unique_ptr<TInfoListForm1> infoWindow_;
};

// The list window; it owns the spectrum windows.
class TMSpecListForm1 : public QWidget {
  Q_OBJECT
public:
  TMSpecListForm1(MSpecListObj &model, Prompter &prompter, QWidget *parent = nullptr);
  ~TMSpecListForm1() override;

  QListWidget *list() const { return list_; }
  TMSpecDsplyForm1 *spectrumWindow(int index) const;
  QTimer *scanTimer() const { return scanTimer_; }
  QAction *saveAllAction() const { return saveAll_; }
  QAction *clearAllAction() const { return clearAll_; }
  // Called when the window closes ("&View/Save Spectra..." becomes available again).
  std::function<void()> OnClosed;
  // The help list of the window's "&Help" (empty: the entry is disabled).
  std::function<std::string()> HelpList;
  void SyncFromModel();

protected:
  void closeEvent(QCloseEvent *e) override;

private:
  int SelectedRow() const;
  MSpecListObj &model_;
  Prompter &prompter_;
  QListWidget *list_ = nullptr;
  QSpinBox *rate_ = nullptr;
  QTimer *scanTimer_ = nullptr;
  QAction *saveAll_ = nullptr, *clearAll_ = nullptr, *openAll_ = nullptr, *closeAll_ = nullptr, *scan_ = nullptr,
          *stop_ = nullptr;
  QMenu *fileMenu_ = nullptr;
  std::vector<std::unique_ptr<TMSpecDsplyForm1>> windows_;
};

} // namespace stelo

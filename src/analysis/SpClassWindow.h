// The classification window "Classify Spectra": three bands of traces or grayscale photographs, the standards list, zoom and pan, the line table, its help and the equivalent width windows.
#pragma once

#include <functional>

#include <QDialog>
#include <QMainWindow>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace stelo {

class KeypadRepeat;

class SpClassify;

// The plot: 500 x 375 pixels, three bands.
class TSpClassPlot : public QWidget {
  Q_OBJECT
public:
  explicit TSpClassPlot(SpClassify &model, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {502, 400}; }
  std::function<void(QPoint global)> OnContextMenu;

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;

private:
  SpClassify &model_;
  bool leftHeld_ = false, rightHeld_ = false;
};

// A list window with "&Open Selection" (the atlas list "Sp. Atlas" and the program list "Classify").
class TSpPickList : public QDialog {
  Q_OBJECT
public:
  TSpPickList(const QString &caption, const QStringList &items, std::function<bool(int)> open,
              QWidget *parent = nullptr);
  QListWidget *list() const { return list_; }

private:
  QListWidget *list_;
};

class TSpClassify : public QMainWindow {
  Q_OBJECT
public:
  explicit TSpClassify(SpClassify &model, QWidget *parent = nullptr);

  std::function<void()> ShowMainWindow;
  std::function<void()> SpectralRange; // "&Spectral Range..." (the spectrometer's range dialog)
  bool ModalDialogs = true;

  SpClassify &model() { return model_; }
  TSpClassPlot *plot() const { return plot_; }
  QListWidget *standards() const { return standards_; }
  QListWidget *lineList() const { return lines_; }
  QWidget *lineListWindow() const { return linesWindow_; }
  QLabel *cursorLabel() const { return cursor_; }
  QLabel *intensityLabel() const { return intensity_; }
  QLabel *bandLabel() const { return band_; }
  QLabel *zoomLabel() const { return zoom_; }
  QPushButton *inButton() const { return in_; }
  QPushButton *leftButton() const { return l_; }

  void Refresh();
  void AtlasClick();
  void ProgramListClick();
  void LineTableClick();
  void EquivalentWidthClick();
  void ShowHelp(int line);

protected:
  void showEvent(QShowEvent *) override;
  void closeEvent(QCloseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void keyReleaseEvent(QKeyEvent *) override;

private:
  void BuildDisplayMenu(QMenu *menu);
  SpClassify &model_;
  TSpClassPlot *plot_;
  QListWidget *standards_;
  QWidget *linesWindow_ = nullptr;
  QListWidget *lines_ = nullptr;
  QWidget *helpWindow_ = nullptr;
  QListWidget *help_ = nullptr;
  QDialog *eqControl_ = nullptr;
  QLabel *cursor_, *intensity_, *band_, *zoom_;
  QPushButton *in_, *out_, *l_, *r_, *reset_;
  QAction *nextAct_, *programAct_, *recordAct_;
  QAction *modeActs_[3] = {nullptr, nullptr, nullptr};
  QAction *reverseAct_ = nullptr, *diffAct_ = nullptr;
  KeypadRepeat *keys_;
  bool updating_ = false;
};

} // namespace stelo

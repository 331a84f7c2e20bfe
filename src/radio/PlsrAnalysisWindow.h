// The pulsar analysis window ("Analyze Pulsar Data"): three stacked charts of the recorded or loaded data with
// zoom, pan, cursors and the measurement list.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "radio/PlsrAnalysis.h"

class QLabel;
class QPushButton;

namespace stelo {

class Prompter;

class TPlsrChart;

class TPlsrAnalysisForm1 : public QMainWindow {
  Q_OBJECT
public:
  TPlsrAnalysisForm1(RcvrDataObj &data, Prompter &prompter, std::string dataDir, QWidget *parent = nullptr);
  PlsrAnalysis &model() { return model_; }
  // Shows the window; new data reset the view once.
  void Activate();
  void SyncFromModel();
  TPlsrChart *chart(int c) const { return charts_[c]; }
  QAction *recordAction() const { return recordAct_; }
  QAction *saveMeasurementsAction() const { return saveMeasAct_; }
  // "Save Recorded Measurements": the header's date and time come from here (tests fix them).
  std::function<MeasurementHeader()> Header;
  void RecordCurrentMeasurements();
  bool SaveMeasurements();

  static constexpr int kChartHeight = 130;

private:
  RcvrDataObj &data_;
  Prompter &prompter_;
  PlsrAnalysis model_;
  std::string dir_;
  std::array<TPlsrChart *, 3> charts_{};
  std::array<QLabel *, 3> cursorLabel_{};
  QLabel *refLabel_, *zoomLabel_;
  QAction *recordAct_ = nullptr, *saveMeasAct_ = nullptr;
};

// One chart: channel c of the data in the analysis view; left button places the vertical cursor, right the
// reference cursor.
class TPlsrChart : public QWidget {
  Q_OBJECT
public:
  TPlsrChart(PlsrAnalysis &model, RcvrDataObj &data, int channel, QWidget *parent);
  std::function<void()> OnCursor;
  int ZeroY() const { return height() - 2; }

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  PlsrAnalysis &model_;
  RcvrDataObj &data_;
  int c_;
  int vx_ = -1, rx_ = -1;
};

} // namespace stelo

// The light curve window "Simulated Light Curve".
#include "analysis/LightCurveWindow.h"

#include <QAction>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "foundations/DateTime.h"
#include "foundations/PathUt.h"
#include "foundations/StringUt.h"
#include "session/Login.h"
#include "ui/HiDpi.h"
#include "ui/Prompter.h"
#include "ui/NightMode.h"

namespace stelo {

namespace {
QString S(const std::string &s) { return QString::fromStdString(s); }
} // namespace

QImage RenderLightCurve(const LightCurveModel &m, bool mono, double dpr) {
  QImage img = MakeBackBuffer(QSize(LightCurveModel::kWidth, LightCurveModel::kHeight), dpr);
  const QColor back = mono ? Qt::white : QColor(0, 0, 128);
  const QColor ink = mono ? Qt::black : Qt::white;
  const QColor curve = mono ? Qt::black : Qt::yellow;
  img.fill(back);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(ink);
  const int l = LightCurveModel::kLeft, t = LightCurveModel::kTop, r = LightCurveModel::kRight,
            b = LightCurveModel::kBottom;
  p.drawRect(l, t, r - l, b - t);
  if (m.Curve.empty()) return img;
  const QFontMetrics fm(font);
  for (const auto &tick : m.MagTicks) {
    p.drawLine(l, tick.at, l + tick.length, tick.at);
    p.drawLine(r - tick.length, tick.at, r, tick.at);
  }
  for (const auto &label : m.MagLabels)
    p.drawText(label.x - fm.horizontalAdvance(S(label.text)) / 2, label.y + fm.ascent() / 2, S(label.text));
  for (const auto &tick : m.PhaseTicks) {
    p.drawLine(tick.at, b, tick.at, b - tick.length);
    p.drawLine(tick.at, t, tick.at, t + tick.length);
  }
  for (const auto &label : m.PhaseLabels)
    p.drawText(label.x - fm.horizontalAdvance(S(label.text)) / 2, label.y, S(label.text));
  p.drawText(l + 6, t + 4 + fm.ascent(), S(m.Name));
  p.drawText(r - 6 - fm.horizontalAdvance(S(m.Type)), t + 4 + fm.ascent(), S(m.Type));
  p.drawText(l - 60, t - 12, S(m.BandLabel));
  p.setPen(QPen(curve, 1));
  for (size_t i = 1; i < m.Curve.size(); ++i)
    p.drawLine(m.Curve[i - 1].x, m.Curve[i - 1].y, m.Curve[i].x, m.Curve[i].y);
  return img;
}

class TLtCrvDsplyForm1::Canvas : public QWidget {
public:
  explicit Canvas(TLtCrvDsplyForm1 &owner) : QWidget(&owner), owner_(owner) {
    setFixedSize(LightCurveModel::kWidth, LightCurveModel::kHeight);
    NightMode::Follow(this);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawImage(0, 0, owner_.Render(devicePixelRatioF()));
  }

private:
  TLtCrvDsplyForm1 &owner_;
};

TLtCrvDsplyForm1::TLtCrvDsplyForm1(Prompter &prompter, QWidget *parent) : QMainWindow(parent), prompter_(prompter) {
  setWindowTitle("Simulated Light Curve");
  QMenu *file = menuBar()->addMenu("&File");
  auto add = [&](const std::string &caption, std::function<void()> handler) {
    QAction *a = file->addAction(S(caption));
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    actions_.emplace_back(caption, a);
  };
  add("Save as &PNG...", [this] { SaveImageClick(false); });
  add("Save as P&DF...", [this] { SaveImageClick(true); });
  add("P&rint...", [this] { PrintClick(); });
  add("&Close", [this] { close(); });
  canvas_ = new Canvas(*this);
  setCentralWidget(canvas_);
}

QAction *TLtCrvDsplyForm1::action(const std::string &caption) const {
  for (const auto &[c, a] : actions_)
    if (c == caption) return a;
  return nullptr;
}

void TLtCrvDsplyForm1::ShowCurve(const VarStarCatRec &rec) {
  model_.Build(rec);
  canvas_->update();
  show();
  raise();
}

std::vector<std::string> TLtCrvDsplyForm1::PrintLines() const {
  return LightCurveModel::PrintLines(Login, TableNumber ? TableNumber() : std::string(), NowSerial(), DataLines);
}

bool TLtCrvDsplyForm1::SaveImageAs(const std::string &path) {
  const QImage img = Render();
  const std::string native = NativePath(path);
  if (UpperText(ExtractFileExt(path)) != ".PDF") return img.save(S(native), "PNG");
  QPdfWriter pdf(S(native));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(150);
  pdf.setTitle(S(LightCurveModel::PrintJobTitle(Login)));
  QPainter p;
  if (!p.begin(&pdf)) return false;
  QFont font("DejaVu Sans");
  font.setPointSize(10);
  font.setBold(true);
  p.setFont(font);
  const QFontMetrics fm(font, &pdf);
  int y = fm.lineSpacing();
  p.drawText(60, y, S(LightCurveModel::PrintJobTitle(Login)));
  for (const std::string &l : PrintLines()) {
    y += fm.lineSpacing();
    p.drawText(60, y, S(l));
  }
  y += 2 * fm.lineSpacing();
  const QRect area(60, y, pdf.width() - 120, pdf.height() - y - 60);
  p.drawImage(area.topLeft(), img.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return p.end();
}

void TLtCrvDsplyForm1::SaveImageClick(bool pdf) {
  const std::string dir = UserDir ? UserDir() : std::string();
  auto chosen = prompter_.chooseSaveFile(pdf ? "Save Light Curve as PDF" : "Save Light Curve as PNG",
                                         dir + (pdf ? "LIGHTCRV.PDF" : "LIGHTCRV.PNG"),
                                         pdf ? "PDF Files (*.PDF)|*.PDF" : "PNG Images (*.PNG)|*.PNG");
  if (!chosen || chosen->empty()) return;
  std::string file = *chosen;
  if (ExtractFileExt(file).empty()) file += pdf ? ".PDF" : ".PNG";
  if (!SaveImageAs(file)) prompter_.tell("File Error!", "Cannot write " + file, Icon::Stop);
}

void TLtCrvDsplyForm1::PrintClick() {
  if (QGuiApplication::platformName() == "offscreen") return; // no printers without a display
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

bool TLtCrvDsplyForm1::PrintTo(QPrinter &printer) {
  const std::string title = LightCurveModel::PrintJobTitle(Login);
  printer.setDocName(S(title));
  const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  // Printed in black on white unless colour printing is chosen; the screen keeps its own colours.
  const QImage img = RenderLightCurve(model_, !(ColorPrint && ColorPrint()));
  QPainter p;
  if (!p.begin(&printer)) return false;
  QFont font("MS Sans Serif", 10);
  font.setBold(true);
  p.setFont(font);
  const QFontMetrics fm(font, &printer);
  const int left = printer.resolution() / 2;
  int y = fm.lineSpacing();
  p.drawText(left, y, S(title));
  for (const std::string &l : PrintLines()) {
    y += fm.lineSpacing();
    p.drawText(left, y, S(l));
  }
  if (landscape) {
    y += fm.lineSpacing();
    p.drawText(left, y, "(Screen Image Printed on Next Page)");
    printer.newPage();
    y = fm.lineSpacing();
    p.drawText(left, y, S((Login ? Login->Name1 : std::string()) + " - Page 2"));
  }
  y += fm.lineSpacing();
  p.drawText(left, y, "KEPO Exercise \"STELO - The Student Telescope Observatory\"");
  y += fm.lineSpacing();
  const QRect page = p.viewport();
  const QRect area(left, y, page.width() - 2 * left, page.height() - y - left);
  p.drawImage(area.topLeft(), img.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return p.end();
}

} // namespace stelo

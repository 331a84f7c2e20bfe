// The help text window THelpWin.
#include "help/HelpTxtWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "foundations/DateTime.h"
#include "help/Getsstr.h"
#include "help/SearchState.h"

namespace stelo {

namespace {
QFont HelpFont() {
  const QStringList installed = QFontDatabase::families();
  for (const char *family : {"Courier", "Courier New", "DejaVu Sans Mono", "Liberation Mono"})
    if (installed.contains(family) && QFontDatabase::isFixedPitch(family)) return QFont(family, 10);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  return font;
}
} // namespace

THelpWin::THelpWin(Prompter &prompter, QWidget *parent) : QMainWindow(parent), model_(prompter, SharedSearchState()) {
  setWindowTitle("Help");
  list_ = new QListWidget(this);
  list_->setFont(HelpFont());
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  setCentralWidget(list_);
  const QFontMetrics fm(list_->font());
  model_.TextWidth = [fm](const std::string &line) { return fm.horizontalAdvance(QString::fromStdString(line)); };

  QMenu *topic = menuBar()->addMenu("&Topic");
  print_ = topic->addAction("&Print Topic...", this, [this] { PrintTopicClick(); });
  search_ = topic->addAction("&Search Text...", this, [this] { SearchTextClick(); });
  topics_ = topic->addAction("Show Help &Topics...", this, [this] { ShowTopicsClick(); });
  topic->addSeparator();
  close_ = topic->addAction("&Close Topic Window", this, [this] { close(); });
  back_ = menuBar()->addAction("&Back", this, [this] { BackClick(); });
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { LineDoubleClicked(list_->row(item)); });
  searchDlg_ = new TGetSrchStrDlg(this);
  // Five inches wide when made.
  resize(static_cast<int>(5 * logicalDpiX()), 300);
  Refresh();
}

void THelpWin::Refresh() {
  list_->clear();
  for (const std::string &line : model_.Lines) list_->addItem(QString::fromStdString(line));
  back_->setEnabled(model_.BackEnabled());
  topics_->setEnabled(model_.TopicsEnabled());
  if (!model_.Caption.empty()) setWindowTitle(QString::fromStdString(model_.Caption));
}

bool THelpWin::ShowTopic(const HelpEntry &entry, bool keepHistory) {
  if (!model_.ShowTopic(entry, keepHistory)) {
    Refresh();
    return false;
  }
  Refresh();
  // Sized as the list windows: the widest line + 20 (within the screen), up to 22.3 lines high.
  const QFontMetrics fm(list_->font());
  int screenWidth = 1024, screenHeight = 768;
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    screenWidth = screen->availableGeometry().width();
    screenHeight = screen->availableGeometry().height();
  }
  const int n = static_cast<int>(model_.Lines.size());
  const double rows = n > 21 ? 22.3 : n + 1.3;
  const int width = std::min(model_.WidestLine() + 20 + list_->verticalScrollBar()->sizeHint().width(), screenWidth - 10);
  const int height = std::min(static_cast<int>(std::lround(rows * fm.lineSpacing())) + menuBar()->sizeHint().height() + 8,
                              screenHeight - 40);
  resize(width, height);
  show();
  raise();
  activateWindow();
  list_->scrollToTop();
  return true;
}

void THelpWin::LineDoubleClicked(int line) {
  if (model_.DoubleClick(line)) ShowTopic(model_.History.back(), true);
}

void THelpWin::BackClick() {
  if (model_.Back()) ShowTopic(model_.History.back(), true);
  else Refresh();
}

void THelpWin::SearchTextClick() {
  const TGetSrchStrDlg::Choice choice = searchDlg_->Ask("Find Help Item");
  if (choice == TGetSrchStrDlg::Cancelled) return;
  const SearchStringState &s = searchDlg_->state();
  const int from = choice == TGetSrchStrDlg::FromCursor ? list_->currentRow() + 1 : 0;
  const int found = model_.SearchText(s.Text, from, s.CaseDependent);
  if (found >= 0) {
    list_->setCurrentRow(found);
    list_->scrollToItem(list_->item(found));
  }
}

void THelpWin::ShowTopicsClick() {
  if (!model_.TopicsEnabled() || !ChooseTopic) return;
  HelpList &list = *model_.CurrentList;
  std::optional<int> chosen = ChooseTopic(list);
  if (chosen && *chosen >= 0 && *chosen < static_cast<int>(list.Entries.size()))
    ShowTopic(list.Entries[*chosen], true);
}

void THelpWin::PrintTopicClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

void THelpWin::PrintTo(QPrinter &printer) {
  printer.setDocName(QString::fromStdString(HelpTextObj::PrintJobTitle(PrintLogin)));
  const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  QPainter painter;
  if (!painter.begin(&printer)) return;
  QFont font("Courier", 10);
  font.setStyleHint(QFont::TypeWriter);
  painter.setFont(font);
  const QFontMetrics fm(painter.font(), &printer);
  const int lineHeight = fm.lineSpacing();
  const int left = landscape ? 50 : 0;
  for (const HelpTextObj::PrintLine &line : model_.PrintPage(NowSerial(), PrintOpts, PrintLogin))
    painter.drawText(left + line.Indent, (line.Row + 1) * lineHeight, QString::fromStdString(line.Text));
  painter.end();
}

void THelpWin::closeEvent(QCloseEvent *event) {
  // Made once; hidden between topics.
  event->ignore();
  hide();
  model_.Closed(false);
  Refresh();
}

} // namespace stelo

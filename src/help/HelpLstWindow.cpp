// The topic list dialog THelpLstDlg.
#include "help/HelpLstWindow.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "help/Getsstr.h"
#include "help/SearchState.h"

namespace stelo {

THelpLstDlg::THelpLstDlg(Prompter &prompter, SoundPlayer *sound, QWidget *parent)
    : QDialog(parent), model_(prompter, sound, SharedSearchState()) {
  setWindowTitle("Select Help Topic");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  QMenu *topics = bar->addMenu("&Topics");
  find_ = topics->addAction("Find &Topic...", this, [this] { FindTopicClick(); });
  read_ = topics->addAction("&Read/Print Topic...", this, [this] { ReadTopicClick(); });
  topics->addSeparator();
  close_ = topics->addAction("&Close Help Topics", this, [this] { CloseTopicsClick(); });
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ReadTopicClick(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { model_.Selected = row; });
  search_ = new TGetSrchStrDlg(this);
}

void THelpLstDlg::SyncSelection() {
  if (model_.Selected < 0 || model_.Selected >= list_->count()) return;
  list_->setCurrentRow(model_.Selected);
  list_->scrollToItem(list_->item(model_.Selected), QAbstractItemView::PositionAtTop);
}

bool THelpLstDlg::Prepare(HelpList *list) {
  list_->clear();
  if (!model_.Activate(list)) return false;
  const std::vector<std::string> lines = model_.Lines();
  const int selected = model_.Selected;
  const QFontMetrics fm(list_->font());
  int widest = 200;
  for (const std::string &line : lines) {
    list_->addItem(QString::fromStdString(line));
    widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(line)));
  }
  model_.Selected = selected;
  // Sized as the list windows: the widest line + 30, up to 22.3 lines high.
  const int n = static_cast<int>(lines.size());
  const double rows = n > 21 ? 22.3 : n + 1.3;
  resize(widest + 30 + 20, static_cast<int>(std::lround(rows * fm.lineSpacing())) + 40);
  SyncSelection();
  return true;
}

std::optional<int> THelpLstDlg::Run(HelpList *list) {
  if (!Prepare(list)) return std::nullopt;
  if (exec() != QDialog::Accepted) return std::nullopt;
  return model_.List() ? std::optional<int>(model_.List()->LastChosen) : std::nullopt;
}

void THelpLstDlg::FindTopicClick() {
  const TGetSrchStrDlg::Choice choice = search_->Ask("Find Help Topic");
  if (choice == TGetSrchStrDlg::Cancelled) return;
  const SearchStringState &s = search_->state();
  if (model_.Find(s.Text, choice == TGetSrchStrDlg::FromCursor, s.CaseDependent)) SyncSelection();
}

void THelpLstDlg::ReadTopicClick() {
  if (model_.Read()) accept();
}

void THelpLstDlg::CloseTopicsClick() {
  model_.CloseTopics();
  reject();
}

} // namespace stelo

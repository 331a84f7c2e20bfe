// The variable-star list windows: the variables of a field and one variable's data with its light curve.
#include "analysis/VarFldLstWindow.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include "analysis/LightCurveWindow.h"

namespace stelo {

namespace {
QString S(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TVarFldLstForm1::TVarFldLstForm1(VarFieldListObj &model, QWidget *parent) : TInfoListForm1(model, parent), list_(model) {
  selection_ = menuBar()->addMenu("&Selection");
  popup_ = new QMenu(this);
  auto add = [this](const std::string &caption, std::function<void()> f) {
    for (QMenu *menu : {selection_, popup_}) {
      QAction *a = menu->addAction(S(caption));
      connect(a, &QAction::triggered, this, [this, f] {
        f();
        Sync();
      });
      selActions_.emplace_back(caption, a);
    }
  };
  add("&Slew to Selection...", [this] { list_.SlewToSelection(); });
  add("&Get Selection Data...", [this] { list_.GetSelectionData(); });
  add("&Add Selection to Current Hot List", [this] { list_.AddSelectionToHotList(); });
  add("Start &New Hot List with Selection", [this] { list_.StartNewHotListWithSelection(); });
  connect(listBox(), &QListWidget::currentRowChanged, this, [this](int row) {
    list_.SelectLine(row);
    Sync();
  });
  connect(listBox(), &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) {
    if (list_.Selection()) list_.SlewToSelection();
  });
  listBox()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listBox(), &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    const int row = listBox()->row(listBox()->itemAt(at));
    list_.SelectLine(row);
    if (!list_.Selection()) return;
    listBox()->setCurrentRow(row);
    Sync();
    popup_->popup(listBox()->viewport()->mapToGlobal(at));
  });
  Sync();
}

QAction *TVarFldLstForm1::selectionAction(const std::string &caption) const {
  for (const auto &[c, a] : selActions_)
    if (c == caption) return a; // the "&Selection" menu's entry (the pop-up's follows it)
  return nullptr;
}

void TVarFldLstForm1::Sync() {
  const bool any = list_.Selection() != nullptr;
  for (const auto &[caption, a] : selActions_) {
    bool on = any;
    if (caption == "&Add Selection to Current Hot List" || caption == "Start &New Hot List with Selection")
      on = any && list_.hotList != nullptr;
    if (caption == "&Slew to Selection...") on = any && static_cast<bool>(list_.ConfirmSlew);
    if (caption == "&Get Selection Data...") on = any && static_cast<bool>(list_.ShowData);
    a->setEnabled(on);
  }
  UpdateMarks();
}

// ---------------------------------------------------------------------------------------------

TVStarListForm1::TVStarListForm1(VarStarDataObj &model, Prompter &prompter, QWidget *parent)
    : TInfoListForm1(model, parent), data_(model), prompter_(prompter) {
  displayCurve_ = menuBar()->addAction("Display &Light Curve...", this, [this] { DisplayLightCurve(); });
  typeCodes_ = menuBar()->addAction("List &Type Codes", this, [this] {
    data_.ToggleTypeCodes();
    typeCodes_->setChecked(data_.listTypeCodes);
    Refresh();
  });
  typeCodes_->setCheckable(true);
  // Closing the data closes its light curve.
  OnClosed = [this] {
    if (curve_) curve_->hide();
  };
}

TVStarListForm1::~TVStarListForm1() = default;

void TVStarListForm1::ShowVariable(std::shared_ptr<const VarStarCatRec> variable) {
  data_.Show(std::move(variable));
  typeCodes_->setChecked(data_.listTypeCodes);
  displayCurve_->setEnabled(data_.star != nullptr);
  ShowList();
}

void TVStarListForm1::DisplayLightCurve() {
  if (!data_.star) return;
  if (!curve_) {
    curve_ = std::make_unique<TLtCrvDsplyForm1>(prompter_);
    if (ConfigureLightCurve) ConfigureLightCurve(*curve_);
  }
  curve_->DataLines = VarStarDataObj::DataLines(*data_.star);
  curve_->ShowCurve(*data_.star);
}

} // namespace stelo

// The "File Name Options" dialog.
#include "session/FileOptsDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Prompter.h"

namespace stelo {

namespace {
QString q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

TFileOptsDlg::TFileOptsDlg(OptsObj &store, Prompter &prompter, QWidget *parent)
    : QDialog(parent), store_(store), prompter_(prompter) {
  setWindowTitle("File Name Options");
  setModal(true);
  auto *lay = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  for (const auto &page : FileOptsEdit::Pages()) {
    auto *w = new QWidget;
    auto *form = new QFormLayout(w);
    for (const auto &e : FileOptsEdit::Entries()) {
      if (e.page != page) continue;
      auto *edit = new QLineEdit(w);
      edit->setObjectName(q(e.key));
      if (e.key != "SpExt") edit->setMaxLength(static_cast<int>(e.maxLen)); // "SPECT" is cut when stored
      edit->setEnabled(e.enabled);
      if (!e.chooser.hint.empty()) edit->setToolTip(q(e.chooser.hint));
      else if (e.kind == FileOptsEdit::Kind::Directory) edit->setToolTip("Double-click to choose a directory");
      else if (e.kind == FileOptsEdit::Kind::File) edit->setToolTip("Double-click to choose a file");
      if (e.kind == FileOptsEdit::Kind::Directory || e.kind == FileOptsEdit::Kind::File)
        edit->installEventFilter(this);
      form->addRow(q(e.label), edit);
      edits_[e.key] = edit;
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    tabs_->addTab(scroll, q(page));
  }
  lay->addWidget(tabs_);
  auto *box = new QDialogButtonBox(this);
  auto *ok = box->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OK");
  ok->setDefault(true);
  box->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("Cancel");
  connect(box, &QDialogButtonBox::accepted, this, &TFileOptsDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
  resize(560, 480);
  fill();
}

std::unique_ptr<TFileOptsDlg> TFileOptsDlg::Create(OptsObj *store, Prompter &prompter, QWidget *parent) {
  if (!OptionsAssigned(store, prompter)) return nullptr;
  return std::make_unique<TFileOptsDlg>(*store, prompter, parent);
}

QLineEdit *TFileOptsDlg::entry(const std::string &key) const {
  auto it = edits_.find(key);
  return it == edits_.end() ? nullptr : it->second;
}

void TFileOptsDlg::fill() {
  EntryForm form = FileOptsEdit::Load(store_.Opts());
  for (auto &[key, edit] : edits_) edit->setText(q(form.text.at(key)));
}

void TFileOptsDlg::chooseFor(const std::string &key) {
  QLineEdit *edit = entry(key);
  if (!edit || !edit->isEnabled()) return;
  auto chosen = FileOptsEdit::Choose(key, edit->text().toStdString(), store_.Opts(), prompter_);
  if (chosen) edit->setText(q(*chosen));
}

bool TFileOptsDlg::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit) {
      chooseFor(edit->objectName().toStdString());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFileOptsDlg::accept() {
  EntryForm form;
  for (const auto &[key, edit] : edits_) form.text[key] = edit->text().toStdString();
  FileOptsEdit::Accept(form, store_.Opts());
  QDialog::accept();
}

} // namespace stelo

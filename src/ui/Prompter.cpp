// Qt and scripted implementations of the Prompter.
#include "ui/Prompter.h"
#include "foundations/PathUt.h"
#include "ui/NightMode.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>

namespace stelo {

const char *iconName(Icon icon) {
  switch (icon) {
  case Icon::None: return "none";
  case Icon::Stop: return "stop";
  case Icon::Warning: return "warning";
  case Icon::Question: return "question";
  case Icon::Information: return "information";
  }
  return "?";
}

const char *answerName(Answer answer) {
  switch (answer) {
  case Answer::Ok: return "OK";
  case Answer::Cancel: return "Cancel";
  case Answer::Yes: return "Yes";
  case Answer::No: return "No";
  }
  return "?";
}

namespace {
QString q(const std::string &s) { return QString::fromStdString(s); }

QString displayText(const std::string &text) {
  QString t = q(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}
} // namespace

Answer QtPrompter::ask(const std::string &caption, const std::string &text, Icon icon, Buttons buttons) {
  QMessageBox box(parent_);
  box.setWindowTitle(q(caption));
  box.setText(displayText(text));
  switch (icon) {
  case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
  case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
  case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
  case Icon::Question: box.setIcon(QMessageBox::Question); break;
  case Icon::Information: box.setIcon(QMessageBox::Information); break;
  }
  NightMode::Adjust(box);
  switch (buttons) {
  case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
  case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
  case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  case Buttons::YesNoCancel:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    break;
  }
  switch (box.exec()) {
  case QMessageBox::Ok: return Answer::Ok;
  case QMessageBox::Yes: return Answer::Yes;
  case QMessageBox::No: return Answer::No;
  default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
}

std::optional<std::string> QtPrompter::askText(const std::string &caption, const std::string &prompt,
                                               const std::string &initial, bool secret) {
  bool ok = false;
  QString s = QInputDialog::getText(parent_, q(caption), q(prompt), secret ? QLineEdit::Password : QLineEdit::Normal,
                                    q(initial), &ok);
  if (!ok) return std::nullopt;
  return s.toStdString();
}

std::optional<std::string> QtPrompter::chooseDirectory(const std::string &caption, const std::string &start) {
  QString d = QFileDialog::getExistingDirectory(parent_, q(caption), q(NativePath(start)));
  if (d.isEmpty()) return std::nullopt;
  return d.toStdString();
}

std::string QtPrompter::qtFilter(const std::string &filter) {
  // "Desc (*.A)|*.A|Other (*.B)|*.B" -> "Desc (*.A);;Other (*.B)"
  std::string out;
  size_t pos = 0;
  bool description = true;
  while (pos <= filter.size()) {
    size_t bar = filter.find('|', pos);
    std::string part = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (description && !part.empty()) {
      if (!out.empty()) out += ";;";
      out += part;
    }
    description = !description;
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

std::optional<std::string> QtPrompter::chooseOpenFile(const std::string &caption, const std::string &startPath,
                                                      const std::string &filter) {
  // The program's names ("Users\ALee\...") become paths of this system, so the dialog shows, and returns,
  // the folder the file is really in.
  QString f = QFileDialog::getOpenFileName(parent_, q(caption), q(NativePath(startPath)), q(qtFilter(filter)));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> QtPrompter::chooseSaveFile(const std::string &caption, const std::string &startPath,
                                                      const std::string &filter) {
  QString f = QFileDialog::getSaveFileName(parent_, q(caption), q(NativePath(startPath)), q(qtFilter(filter)));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

Answer ScriptedPrompter::ask(const std::string &caption, const std::string &text, Icon icon, Buttons buttons) {
  shown_.push_back({"message", caption, text, icon, buttons});
  if (!answers_.empty()) {
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

std::optional<std::string> ScriptedPrompter::askText(const std::string &caption, const std::string &prompt,
                                                     const std::string &, bool) {
  shown_.push_back({"text", caption, prompt, Icon::None, Buttons::OkCancel});
  if (texts_.empty()) return std::nullopt;
  auto s = texts_.front();
  texts_.pop_front();
  return s;
}

std::optional<std::string> ScriptedPrompter::nextPath(const std::string &kind, const std::string &caption,
                                                      const std::string &text) {
  shown_.push_back({kind, caption, text, Icon::None, Buttons::OkCancel});
  if (paths_.empty()) return std::nullopt;
  auto s = paths_.front();
  paths_.pop_front();
  return s;
}

std::optional<std::string> ScriptedPrompter::chooseDirectory(const std::string &caption, const std::string &start) {
  return nextPath("directory", caption, start);
}
std::optional<std::string> ScriptedPrompter::chooseOpenFile(const std::string &caption, const std::string &startPath,
                                                            const std::string &) {
  return nextPath("open", caption, startPath);
}
std::optional<std::string> ScriptedPrompter::chooseSaveFile(const std::string &caption, const std::string &startPath,
                                                            const std::string &) {
  return nextPath("save", caption, startPath);
}

} // namespace stelo

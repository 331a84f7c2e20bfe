#include "ui/Accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace stelo::Accessibility {

namespace {

constexpr const char *kSourceName = "stelo-accessible-reading";

// Rides on a read-out as a child object: how to read it and what was last told. (Found by its object name
// and dynamic_cast: it has no meta-object of its own for qobject_cast.)
class ReadingSource : public QObject {
public:
  ReadingSource(QWidget *w, std::function<QString()> read, QAccessible::Role role)
      : QObject(w), read_(std::move(read)), role_(role) {
    setObjectName(kSourceName);
  }

  QString Current() const {
    if (read_) return read_();
    if (auto *label = qobject_cast<const QLabel *>(parent())) return label->text().trimmed();
    return {};
  }
  QAccessible::Role Role() const { return role_; }
  QString last;

private:
  std::function<QString()> read_;
  QAccessible::Role role_;
};

ReadingSource *SourceOf(const QWidget *w) {
  if (w)
    for (QObject *child : w->children())
      if (auto *source = dynamic_cast<ReadingSource *>(child)) return source;
  return nullptr;
}

// The accessible interface of the program's own drawn read-outs, views and plots: Qt knows nothing of what
// they show, so their value is the reading.
class ReadoutInterface : public QAccessibleWidget {
public:
  ReadoutInterface(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Reading(widget());
    return QAccessibleWidget::text(t);
  }
};

void Tell(QWidget *w, ReadingSource &source) {
  const QString now = source.Current();
  if (now == source.last && w->accessibleDescription() == now) return;
  source.last = now;
  w->setAccessibleDescription(now); // tells of the change itself
  QAccessibleValueChangeEvent event(w, now);
  QAccessible::updateAccessibility(&event);
}

} // namespace

void Readout(QWidget *w, const QString &name, std::function<QString()> reading, QAccessible::Role role) {
  if (!w) return;
  ReadingSource *old = SourceOf(w);
  const bool known = old != nullptr;
  delete old;
  new ReadingSource(w, std::move(reading), role);
  // Qt's interface of a label tells its text already; the program's own drawn widgets get one that tells the
  // reading as their value (registered before anything asks, so that Qt's generic one is never made for them).
  if (!known && !qobject_cast<QLabel *>(w)) QAccessible::registerAccessibleInterface(new ReadoutInterface(w, role));
  w->setAccessibleName(name);
  if (w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::TabFocus);
}

void Refresh(QWidget *w) {
  if (!w) return;
  if (ReadingSource *own = SourceOf(w)) Tell(w, *own);
  for (QObject *child : w->findChildren<QObject *>(kSourceName))
    if (auto *source = dynamic_cast<ReadingSource *>(child))
      if (auto *owner = qobject_cast<QWidget *>(source->parent()); owner && owner != w) Tell(owner, *source);
}

QString Reading(const QWidget *w) {
  const ReadingSource *source = SourceOf(w);
  return source ? source->last : QString();
}

QString NameFromCaption(const QString &caption) {
  QString name;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i; // "&&" stays one "&"
    name += caption[i];
  }
  name = name.trimmed();
  while (name.endsWith(':')) name.chop(1);
  return name.trimmed();
}

QString Sexagesimal(const std::string &text, const char *first, const char *second, const char *third) {
  const QString t = QString::fromStdString(text).trimmed();
  const QStringList parts = t.split(':');
  if (parts.size() != 3) return t;
  return parts[0] + QString::fromUtf8(first) + ' ' + parts[1] + QString::fromUtf8(second) + ' ' + parts[2] +
         QString::fromUtf8(third);
}

QChar MnemonicOf(const QString &caption) {
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1].toLower();
  }
  return QChar();
}

QString WithMnemonic(const QString &caption, const QList<QAction *> &siblings, const QAction *self) {
  QString taken;
  for (const QAction *a : siblings)
    if (a && a != self && !a->isSeparator() && a->isVisible()) taken += MnemonicOf(a->text());
  const QChar own = MnemonicOf(caption);
  if (!own.isNull() && !taken.contains(own)) return caption;
  // The caption's own mnemonic taken by another entry, or none: the first free letter or digit instead.
  QString plain = caption;
  for (int i = 0; i + 1 < plain.size(); ++i) {
    if (plain[i] != '&') continue;
    if (plain[i + 1] == '&') {
      ++i;
      continue;
    }
    plain.remove(i, 1); // the taken mnemonic
    break;
  }
  for (int i = 0; i < plain.size(); ++i) {
    const QChar c = plain[i];
    if (c == '&') {
      ++i; // "&&" is a plain "&"
      continue;
    }
    if (c.isLetterOrNumber() && !taken.contains(c.toLower())) return plain.left(i) + '&' + plain.mid(i);
  }
  return caption;
}

QString WithMnemonic(const QString &caption, const QAction *action) {
  QList<QAction *> siblings;
  if (action)
    for (QObject *holder : action->associatedObjects()) {
      if (auto *menu = qobject_cast<QMenu *>(holder)) siblings += menu->actions();
      else if (auto *bar = qobject_cast<QMenuBar *>(holder)) siblings += bar->actions();
    }
  return WithMnemonic(caption, siblings, action);
}

} // namespace stelo::Accessibility

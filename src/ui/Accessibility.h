// Accessibility: what a screen reader says about the read-outs, views and plots, and their live readings.
#pragma once

#include <functional>
#include <string>

#include <QAccessible>
#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace stelo::Accessibility {

// Marks `w` as a read-out: its accessible name says what it shows ("Right ascension", "Counts"), its accessible
// description (and, for the program's own drawn widgets, its accessible value) carries the current reading.
// `reading` gives that reading; without it a label's own text is the reading. A read-out that cannot take the
// focus takes it from Tab, so that a keyboard user can land on it and hear it. Call it where the window builds
// the widget, before the widget is first shown.
void Readout(QWidget *w, const QString &name, std::function<QString()> reading = {},
             QAccessible::Role role = QAccessible::StaticText);

// Brings the readings of the read-outs in `w` and below up to date and tells screen readers of each that
// changed. Windows call it at the end of their refresh from the model.
void Refresh(QWidget *w);

// The reading `w` last told (empty for a widget that is no read-out).
QString Reading(const QWidget *w);

// A caption made a name: "Mean Counts/s:" and "&Filter:" become "Mean Counts/s" and "Filter".
QString NameFromCaption(const QString &caption);

// A sexagesimal read-out spoken with its units: ("05:34:31.9", "h", "m", "s") gives "05h 34m 31.9s", and
// ("-22:00:52", "°", "′", "″") gives "-22° 00′ 52″". Text of another form is returned as it is, trimmed.
QString Sexagesimal(const std::string &text, const char *first, const char *second, const char *third);

// A menu caption that the keyboard can reach on its own letter: the caption as it is when it has a mnemonic
// that no other visible entry of the menu holding `action` (or of `siblings`) uses; else with the "&" before
// its first letter or digit that none of them uses (as it is when every one is taken). Windows whose
// captions come from a model show them through this, so the model keeps its captions as they are.
QString WithMnemonic(const QString &caption, const QList<QAction *> &siblings, const QAction *self = nullptr);
QString WithMnemonic(const QString &caption, const QAction *action);

// The mnemonic of a caption in lower case ("E&xit" gives 'x'; "&&" is a plain "&"), or a null character.
QChar MnemonicOf(const QString &caption);

} // namespace stelo::Accessibility

// The life cycle every instrument panel shares: shown once per opening, refreshed from the telescope when it
// comes back to the front while idle, closed only after the model agrees, and hidden when the model closes.
#pragma once

#include <functional>

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace stelo {

// Model: an instrument model with Visible, TimerOn, Show(), Activate(), CloseQuery() and Close().
// `closingFromModel` is the window's own flag: set while a close comes from the model, so that the close
// event does not ask the model again.
template <class Model> struct InstrumentPanel {
  // showEvent: the first showing of an opening shows and activates the model.
  static void Shown(Model &model) {
    if (!model.Visible) {
      model.Show();
      model.Activate();
    }
  }

  // changeEvent: true when the panel came back to the front while idle and the model was activated again
  // (the telescope may have moved meanwhile); the window then refreshes.
  static bool Reactivated(const QWidget &window, const QEvent *event, Model &model) {
    if (event->type() != QEvent::ActivationChange || !window.isActiveWindow() || !model.Visible || model.TimerOn)
      return false;
    model.Activate();
    return true;
  }

  // closeEvent: the user's close goes through the model's question.
  static void Closing(QCloseEvent *event, Model &model, bool &closingFromModel) {
    if (closingFromModel || !model.Visible) {
      event->accept();
      return;
    }
    if (!model.CloseQuery()) {
      event->ignore();
      return;
    }
    closingFromModel = true;
    model.Close();
    closingFromModel = false;
    event->accept();
  }

  // The model closed itself (exit, allotment used up, the telescope panel hidden): stop and hide.
  static void ModelClosed(QWidget &window, QTimer *timer, bool &closingFromModel, const std::function<void()> &onClosed) {
    timer->stop();
    if (window.isVisible()) {
      const bool was = closingFromModel;
      closingFromModel = true;
      window.hide();
      closingFromModel = was;
    }
    if (onClosed) onClosed();
  }
};

} // namespace stelo

// Answers a modal dialog from the event loop it runs, for widget tests.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tw::testing {

// Waits (from the event loop the dialog runs) for a modal dialog of type T and hands it to
// `answer`, which must close it. `answered` turns true once that happened; dropping the
// returned handle stops the waiting.
template <typename T>
std::shared_ptr<bool> AnswerDialog(std::function<void(T*)> answer, int limitMs = 15000) {
  auto answered = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, answered, clock, limitMs] {
    // The test let go of its handle: it expects no dialog any more.
    if (answered.use_count() == 1) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      *answered = true;
      QPointer<QWidget> guard(dialog);
      answer(dialog);
      // A failed check inside `answer` returns early; the dialog must still go away.
      if (auto* open = qobject_cast<QDialog*>(guard.data()); open && open->isVisible()) {
        open->reject();
      }
    } else if (clock->elapsed() > limitMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
  return answered;
}

}  // namespace tw::testing

// Answers a modal dialog from the event loop it runs: waits for a modal widget of type T and
// hands it to `answer`, which must close it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace register_gui_test {

// The returned flag turns true once a dialog was answered. A dialog that `answer` leaves open
// is rejected, so that a failed check cannot hang the test.
template <typename T>
std::shared_ptr<bool> AnswerModal(std::function<void(T*)> answer, int limitMs = 20000) {
  auto answered = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, answered, clock, limitMs] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      *answered = true;
      QPointer<QDialog> guard(dialog);
      answer(dialog);
      if (guard != nullptr && guard->isVisible()) guard->reject();
    } else if (clock->elapsed() > limitMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
  return answered;
}

}  // namespace register_gui_test

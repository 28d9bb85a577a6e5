// Answers the modal dialogs a widget test provokes, from the event loop they run: message boxes
// are recorded and closed with a chosen button; other dialogs are handed to a function that
// closes them.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw::testing {

// Runs the event loop until `done` holds, at most `limitMs`.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) {
  return QTest::qWaitFor(done, limitMs);
}

struct ShownMessage {
  std::string title;
  std::string text;
  QMessageBox::Icon icon;
};

// While it lives, every message box that opens is recorded and answered with `button`.
class MessageBoxAnswers {
 public:
  explicit MessageBoxAnswers(QMessageBox::StandardButton button = QMessageBox::Ok) : button_(button) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      shown.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
      QAbstractButton* chosen = box->button(button_);
      if (chosen == nullptr) chosen = box->buttons().isEmpty() ? nullptr : box->buttons().front();
      if (chosen != nullptr) {
        chosen->click();
      } else {
        box->reject();
      }
    });
    timer_.start();
  }
  MessageBoxAnswers(const MessageBoxAnswers&) = delete;
  MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

  void Answer(QMessageBox::StandardButton button) { button_ = button; }

  std::vector<ShownMessage> shown;

 private:
  QTimer timer_;
  QMessageBox::StandardButton button_;
};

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

// Types the file's name into the file dialog's own folder and presses OK. (selectFile leaves the
// name box alone while it has the focus, as a user typing would, so it may lose the race with
// the dialog's first focus.)
inline bool ChooseFile(QFileDialog* dialog, const QString& path) {
  const QFileInfo info(path);
  dialog->setDirectory(info.absolutePath());
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) return false;
  name->setText(info.fileName());
  static_cast<QDialog*>(dialog)->accept();
  return true;
}

}  // namespace tw::testing

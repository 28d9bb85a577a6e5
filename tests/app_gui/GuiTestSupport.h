// Helpers of the main-window tests: answering modal dialogs from a timer, and reading the
// main window's state.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/gui/CMainFrame.h"
#include "tests/support/ModalDialogAnswer.h"

namespace gui_test {

using tw::testing::AnswerDialog;

inline bool Enabled(CMainFrame* frame, CMainFrame::Command command) {
  return frame->Action(command)->isEnabled();
}

inline bool Checked(CMainFrame* frame, CMainFrame::Command command) {
  return frame->Action(command)->isChecked();
}

}  // namespace gui_test

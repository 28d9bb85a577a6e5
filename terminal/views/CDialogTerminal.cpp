#include "CDialogTerminal.h"

#include <QVBoxLayout>

#include "CTagwrightApp.h"
#include "TerminalPanel.h"

CDialogTerminal::CDialogTerminal(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("Terminal"), mainWindow), app_(app), logic_(app.Connection(), log_) {
  logic_.LoadMacros(app_.MacroFilePath());
  panel_ = new TerminalPanel(logic_, log_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  // Never below 248 x 260, nor so small that the controls' captions are cut.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(248, 260)));
  resize(QSize(330, 560).expandedTo(minimumSize()));
  app_.Settings().Attach(settings_);
  app_.SetLogSink(&log_);
  panel_->Refresh();
  panel_->StartTick();
}

CDialogTerminal::~CDialogTerminal() {
  app_.SetLogSink(nullptr);
  app_.Settings().Detach(settings_);
  // The panel refers to the logic and the log, which go before the child widgets would.
  delete panel_;
  panel_ = nullptr;
}

void CDialogTerminal::Refresh() { panel_->Refresh(); }

void CDialogTerminal::StopTick() { panel_->StopTick(); }

void CDialogTerminal::StartTick() { panel_->StartTick(); }

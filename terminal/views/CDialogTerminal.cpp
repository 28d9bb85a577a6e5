#include "terminal/views/CDialogTerminal.h"

#include <QVBoxLayout>

#include "terminal/views/TerminalPanel.h"

CDialogTerminal::CDialogTerminal(tw::ReaderConnection& connection, tw::SettingsSections& settings,
                                 const std::string& macroFilePath, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("Terminal"), mainWindow),
      settings_(settings),
      logic_(connection, log_) {
  logic_.LoadMacros(macroFilePath);
  panel_ = new TerminalPanel(logic_, log_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  // Never below 248 x 260, nor so small that the controls' captions are cut.
  setMinimumSize(minimumSizeHint().expandedTo(QSize(248, 260)));
  resize(QSize(330, 560).expandedTo(minimumSize()));
  settings_.Attach(section_);
  panel_->Refresh();
  panel_->StartTick();
}

CDialogTerminal::~CDialogTerminal() {
  emit logClosing();
  settings_.Detach(section_);
  // The panel refers to the logic and the log, which go before the child widgets would.
  delete panel_;
  panel_ = nullptr;
}

void CDialogTerminal::Refresh() { panel_->Refresh(); }

void CDialogTerminal::StopTick() { panel_->StopTick(); }

void CDialogTerminal::StartTick() { panel_->StartTick(); }

#include "terminal/views/LogView.h"
#include "ui/QtText.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>

LogView::LogView(tw::LogDocument& document, QWidget* parent)
    : QPlainTextEdit(parent), document_(document) {
  setObjectName(QStringLiteral("logView"));
  setReadOnly(true);
  // An undo history of a read-only log only costs memory.
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  for (int i = 0; i < tw::kLogColourCount; ++i) formats_[static_cast<std::size_t>(i)].setForeground(ColourOf(i));

  frameTimer_.setSingleShot(true);
  connect(&frameTimer_, &QTimer::timeout, this, &LogView::ShowPendingRuns);

  ShowPendingRuns();
  document_.SetListener(this);
}

LogView::~LogView() { document_.SetListener(nullptr); }

QColor LogView::ColourOf(int colour) {
  const tw::LogRgb rgb = tw::kLogColours[static_cast<std::size_t>(tw::NormalLogColour(colour))];
  return QColor(rgb.red, rgb.green, rgb.blue);
}

bool LogView::SaveRtf(const QString& file) const {
  return document_.SaveRtf(file.toStdString());
}

void LogView::LogAppended(std::span<const tw::LogRun>) {
  if (!isVisible()) {
    ShowPendingRuns();
  } else if (!frameTimer_.isActive()) {
    const qreal rate = screen() != nullptr ? screen()->refreshRate() : 0.0;
    frameTimer_.start(rate >= 1.0 ? static_cast<int>(1000.0 / rate) : kDefaultFrameMs);
  }
}

void LogView::LogCleared() {
  frameTimer_.stop();
  shownRuns_ = 0;
  clear();
}

void LogView::ShowPendingRuns() {
  frameTimer_.stop();
  if (shownRuns_ >= document_.RunCount()) return;
  const std::vector<tw::LogRun> runs = document_.RunsFrom(shownRuns_);
  shownRuns_ = document_.RunCount();
  AppendRuns(runs);
}

void LogView::showEvent(QShowEvent* event) {
  QPlainTextEdit::showEvent(event);
  ShowPendingRuns();
}

void LogView::AppendRuns(std::span<const tw::LogRun> runs) {
  if (runs.empty()) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  for (const tw::LogRun& run : runs) {
    const QTextCharFormat& format = formats_[static_cast<std::size_t>(tw::NormalLogColour(run.colour))];
    std::string_view text = run.text;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view piece = text.substr(0, end);
      if (!piece.empty()) {
        cursor.insertText(tw::FromLatin1View(piece), format);
      }
      if (end == std::string_view::npos) break;
      cursor.insertBlock();
      text.remove_prefix(end + 1);
    }
  }
  cursor.endEditBlock();
  // The caret goes to the start of the last line, which keeps the newest entry in view.
  cursor.movePosition(QTextCursor::StartOfBlock);
  setTextCursor(cursor);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  menu->addSeparator();
  QAction* save = menu->addAction(QString::fromUtf8(kSaveRtfText));
  save->setObjectName(QStringLiteral("saveRtfAction"));
  connect(save, &QAction::triggered, this, &LogView::AskAndSaveRtf);
  menu->exec(event->globalPos());
}

void LogView::AskAndSaveRtf() {
  QFileDialog dialog(this, QStringLiteral("Save log as RTF"), QString(),
                     QStringLiteral("Rich Text Format (*.rtf);;All Files (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without a suffix gets ".rtf".
  dialog.setDefaultSuffix(QStringLiteral("rtf"));
  dialog.setObjectName(QStringLiteral("saveRtfDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  if (!SaveRtf(file)) {
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("The log could not be saved."));
  }
}

// The Terminal's coloured log: shows the LogDocument's runs as they are appended.
//
// Each append adds only the new runs at the end (its cost does not grow with the log) and
// scrolls to the end. While the view is on the screen, the runs that arrive between two frames
// of the screen are added together at the next frame, so a fast stream of answers costs one
// layout, scroll and repaint per frame instead of one per entry; a hidden view has nothing to
// paint and takes them at once. The context menu offers "Save log as RTF…", which writes the
// document.
#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <array>
#include <cstddef>
#include <span>

#include "terminal/LogDocument.h"
#include "terminal/LogListener.h"

class QContextMenuEvent;

class LogView : public QPlainTextEdit, private tw::LogListener {
  Q_OBJECT

 public:
  // Shows what the document holds already and follows it from then on. The document must
  // outlive the view.
  explicit LogView(tw::LogDocument& document, QWidget* parent = nullptr);
  ~LogView() override;
  LogView(const LogView&) = delete;
  LogView& operator=(const LogView&) = delete;

  static constexpr const char* kSaveRtfText = "Save log as RTF\u2026";
  // Between two frames when the screen does not say its refresh rate.
  static constexpr int kDefaultFrameMs = 16;

  // The display colour of a log colour index (0..5; anything else black).
  static QColor ColourOf(int colour);

  // The menu's action, without the file dialog. False when the file could not be written.
  bool SaveRtf(const QString& file) const;

  // Adds the runs waiting for the next frame now.
  void ShowPendingRuns();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LogAppended(std::span<const tw::LogRun> runs) override;
  void LogCleared() override;
  void AppendRuns(std::span<const tw::LogRun> runs);
  void AskAndSaveRtf();

  tw::LogDocument& document_;
  std::array<QTextCharFormat, tw::kLogColourCount> formats_;
  // The document's runs are only ever appended: the view shows the first shownRuns_ of them.
  std::size_t shownRuns_ = 0;
  QTimer frameTimer_;
};

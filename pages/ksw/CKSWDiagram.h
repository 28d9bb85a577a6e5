// The "KSW Temperature Diagram" floating window of the KSW page: the logged temperatures over
// time, drawn with QPainter where tw::KswDiagramLayout puts things. Resizable down to 100 x 60
// pixels; the KSW page gives it the values and asks it to repaint. Its context menu saves the
// picture (PNG or SVG) and the values (CSV); hovering a point shows its time and temperature.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "pages/ksw/KswDiagramLayout.h"
#include "ui/ToolWindow.h"

class QPainter;

class CKSWDiagram : public ToolWindow {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 100;
  static constexpr int kMinimumHeight = 60;

  explicit CKSWDiagram(QWidget* mainWindow);
  ~CKSWDiagram() override;

  // The values drawn; null draws "No Data Available!". The data stays the caller's.
  void SetData(const tw::KswDiagramData* data);
  // The values changed: lay out again and repaint.
  void Refresh();

  // Draws the diagram of `data` into `client` (the window, a picture file).
  static void Paint(QPainter& painter, const QRect& client, const tw::KswDiagramData* data);
  // The picture as a PNG or, for a name ending ".svg", an SVG file; empty, or why it failed.
  QString SavePicture(const QString& path) const;
  // The values as CSV; empty, or why it failed.
  QString SaveValues(const QString& path) const;
  // The tool tip text of the point under (x, y), or an empty text.
  QString ToolTipAt(const QPoint& position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const tw::KswDiagramLayout& Layout();

  const tw::KswDiagramData* data_ = nullptr;
  std::optional<tw::KswDiagramLayout> layout_;
};

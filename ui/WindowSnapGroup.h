// Magnetic snapping of the main window and its floating windows: when the user moves one of
// them, its edges jump onto the screen edges and onto the other windows' edges nearby
// (tw::WindowSnapper). Where the window system does not let a program place its windows
// (Wayland) windows move freely.
#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class WindowSnapGroup : public QObject {
  Q_OBJECT

 public:
  explicit WindowSnapGroup(int snapDistance, QObject* parent = nullptr);

  void SetMainWindow(QWidget* window);
  void AddToolWindow(QWidget* window);

  // Moves a window of the group to `topLeft` (frame included) without snapping it there: the
  // start-up placement keeps its gaps.
  void PlaceWithoutSnapping(QWidget* window, const QPoint& topLeft);

  // Whether this platform honours a program's window positions.
  static bool PlatformPlacesWindows();

  // Where `window` goes when it is moved to `frame` (screen pixels, frame included).
  QRect SnappedFrame(QWidget* window, const QRect& frame) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int snapDistance_;
  QPointer<QWidget> main_;
  QList<QPointer<QWidget>> tools_;
  bool moving_ = false;
  // Positions the program gave its windows; the Move event that reports one is not snapped.
  QHash<QWidget*, QPoint> placed_;
};

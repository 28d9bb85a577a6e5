#include "ui/WindowSnapGroup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "ui/WindowSnapper.h"

namespace {

tw::ScreenRect ToScreen(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

WindowSnapGroup::WindowSnapGroup(int snapDistance, QObject* parent)
    : QObject(parent), snapDistance_(snapDistance) {}

void WindowSnapGroup::SetMainWindow(QWidget* window) {
  main_ = window;
  window->installEventFilter(this);
}

void WindowSnapGroup::AddToolWindow(QWidget* window) {
  tools_.append(window);
  window->installEventFilter(this);
}

void WindowSnapGroup::PlaceWithoutSnapping(QWidget* window, const QPoint& topLeft) {
  if (window->frameGeometry().topLeft() == topLeft) return;
  placed_.insert(window, topLeft);
  window->move(topLeft);
}

bool WindowSnapGroup::PlatformPlacesWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect WindowSnapGroup::SnappedFrame(QWidget* window, const QRect& frame) const {
  std::vector<tw::WindowSnapper::Window> windows;
  std::size_t self = 0;
  const auto add = [&](QWidget* w, bool isMain) {
    if (w == nullptr) return;
    if (w == window) self = windows.size();
    windows.push_back({ToScreen(w == window ? frame : w->frameGeometry()), w->isVisible(), isMain});
  };
  add(main_, true);
  for (const QPointer<QWidget>& tool : tools_) add(tool, false);

  QScreen* screen = window->screen();
  if (screen == nullptr) return frame;
  const tw::WindowSnapper snapper(snapDistance_);
  const std::vector<tw::ScreenRect> partners = tw::WindowSnapper::PartnersOf(self, windows);
  const tw::ScreenRect snapped =
      snapper.Snap(ToScreen(frame), ToScreen(screen->availableGeometry()), partners);
  return QRect(snapped.left, snapped.top, snapped.Width(), snapped.Height());
}

bool WindowSnapGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move && !moving_ && PlatformPlacesWindows()) {
    auto* window = qobject_cast<QWidget*>(watched);
    const auto placed = placed_.find(window);
    if (placed != placed_.end()) {
      // The window system may report the placement late, or not at all for a hidden window.
      const bool arrived = window->frameGeometry().topLeft() == placed.value();
      placed_.erase(placed);
      if (arrived) return QObject::eventFilter(watched, event);
    }
    if (window != nullptr && window->isVisible() && window->isWindow()) {
      const QRect frame = window->frameGeometry();
      const QRect snapped = SnappedFrame(window, frame);
      if (snapped.topLeft() != frame.topLeft()) {
        // The move we make here comes back as a Move event of its own.
        moving_ = true;
        window->move(snapped.topLeft());
        moving_ = false;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// The wait cursor for the lifetime of the guard; guards nest.
#pragma once

#include <QApplication>

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal cursor while a question waits for the user inside a WaitCursor.
class ArrowCursorWhileAsking {
 public:
  ArrowCursorWhileAsking() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursorWhileAsking() { QApplication::restoreOverrideCursor(); }
  ArrowCursorWhileAsking(const ArrowCursorWhileAsking&) = delete;
  ArrowCursorWhileAsking& operator=(const ArrowCursorWhileAsking&) = delete;
};

#include "terminal/views/MacroIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 32;  // drawn large, shown at 16 or 20 pixels

enum class Mark { None, Plus, Pen, Cross };

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void DrawFolder(QPainter& p, bool open) {
  p.setPen(QPen(QColor(150, 110, 20), 1.5));
  p.setBrush(QColor(240, 200, 80));
  QPainterPath back;
  back.moveTo(3, 8);
  back.lineTo(12, 8);
  back.lineTo(15, 11);
  back.lineTo(28, 11);
  back.lineTo(28, 26);
  back.lineTo(3, 26);
  back.closeSubpath();
  p.drawPath(back);
  if (open) {
    p.setBrush(QColor(252, 225, 130));
    QPainterPath flap;
    flap.moveTo(6, 15);
    flap.lineTo(31, 15);
    flap.lineTo(27, 26);
    flap.lineTo(3, 26);
    flap.closeSubpath();
    p.drawPath(flap);
  }
}

void DrawMacro(QPainter& p, bool withCommands) {
  p.setPen(QPen(QColor(60, 80, 120), 1.5));
  p.setBrush(withCommands ? QColor(225, 235, 255) : QColor(245, 245, 245));
  QPainterPath page;
  page.moveTo(7, 3);
  page.lineTo(20, 3);
  page.lineTo(26, 9);
  page.lineTo(26, 29);
  page.lineTo(7, 29);
  page.closeSubpath();
  p.drawPath(page);
  if (!withCommands) return;
  p.setPen(QPen(QColor(40, 90, 200), 2));
  for (int y = 12; y <= 24; y += 4) p.drawLine(11, y, 22, y);
}

void DrawCommand(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(3, 8, 24, 16), 2, 2);
  p.setPen(QPen(QColor(30, 120, 30), 2.5));
  p.drawLine(8, 12, 13, 16);
  p.drawLine(13, 16, 8, 20);
  p.drawLine(15, 20, 22, 20);
}

void DrawMark(QPainter& p, Mark mark) {
  switch (mark) {
    case Mark::None:
      return;
    case Mark::Plus:
      p.setPen(QPen(QColor(0, 130, 0), 4, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(24, 17), QPointF(24, 31));
      p.drawLine(QPointF(17, 24), QPointF(31, 24));
      return;
    case Mark::Pen:
      p.setPen(QPen(QColor(30, 60, 170), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(19, 30), QPointF(30, 19));
      p.setPen(QPen(QColor(230, 150, 40), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(18, 31), QPointF(20, 29));
      return;
    case Mark::Cross:
      p.setPen(QPen(QColor(200, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(19, 19), QPointF(30, 30));
      p.drawLine(QPointF(30, 19), QPointF(19, 30));
      return;
  }
}

void DrawArrow(QPainter& p, bool up) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 90, 200));
  QPainterPath arrow;
  const double tip = up ? 4 : 28;
  const double base = up ? 16 : 16;
  arrow.moveTo(16, tip);
  arrow.lineTo(28, base);
  arrow.lineTo(21, base);
  arrow.lineTo(21, up ? 28 : 4);
  arrow.lineTo(11, up ? 28 : 4);
  arrow.lineTo(11, base);
  arrow.lineTo(4, base);
  arrow.closeSubpath();
  p.drawPath(arrow);
}

template <typename Draw>
QIcon Paint(Draw draw) {
  QPixmap pixmap = Canvas();
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  return QIcon(pixmap);
}

}  // namespace

QIcon MacroIcons::Of(Tree icon) {
  return Paint([icon](QPainter& p) {
    switch (icon) {
      case Tree::FolderClosed: DrawFolder(p, false); break;
      case Tree::FolderOpen: DrawFolder(p, true); break;
      case Tree::MacroWithCommands: DrawMacro(p, true); break;
      case Tree::MacroWithoutCommands: DrawMacro(p, false); break;
    }
  });
}

QIcon MacroIcons::Of(Action icon) {
  return Paint([icon](QPainter& p) {
    switch (icon) {
      case Action::AddMacro: DrawMacro(p, true); DrawMark(p, Mark::Plus); break;
      case Action::ModifyMacro: DrawMacro(p, true); DrawMark(p, Mark::Pen); break;
      case Action::DeleteMacro: DrawMacro(p, true); DrawMark(p, Mark::Cross); break;
      case Action::AddFolder: DrawFolder(p, false); DrawMark(p, Mark::Plus); break;
      case Action::ModifyFolder: DrawFolder(p, false); DrawMark(p, Mark::Pen); break;
      case Action::DeleteFolder: DrawFolder(p, false); DrawMark(p, Mark::Cross); break;
      case Action::AddCommand: DrawCommand(p); DrawMark(p, Mark::Plus); break;
      case Action::ModifyCommand: DrawCommand(p); DrawMark(p, Mark::Pen); break;
      case Action::DeleteCommand: DrawCommand(p); DrawMark(p, Mark::Cross); break;
      case Action::Up: DrawArrow(p, true); break;
      case Action::Down: DrawArrow(p, false); break;
    }
  });
}

QIcon MacroIcons::Of(SystemCommand icon) {
  return Paint([icon](QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    switch (icon) {
      case SystemCommand::ClearView:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 5, 22, 22));
        DrawMark(p, Mark::Cross);
        break;
      case SystemCommand::LogView:
        DrawMacro(p, true);
        break;
      case SystemCommand::Message:
        p.setBrush(QColor(255, 250, 200));
        p.drawRoundedRect(QRectF(3, 5, 26, 17), 4, 4);
        p.drawLine(QPointF(9, 22), QPointF(7, 29));
        p.drawLine(QPointF(7, 29), QPointF(15, 22));
        break;
      case SystemCommand::Sleep:
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(QColor(30, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
    }
  });
}

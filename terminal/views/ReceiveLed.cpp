#include "terminal/views/ReceiveLed.h"

#include <QPainter>
#include <QRadialGradient>

ReceiveLed::ReceiveLed(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("receiveLed"));
  setFixedSize(sizeHint());
}

void ReceiveLed::SetState(tw::LedState state) {
  if (state == state_) return;
  state_ = state;
  update();
}

QSize ReceiveLed::sizeHint() const { return {18, 18}; }

void ReceiveLed::paintEvent(QPaintEvent* /*event*/) {
  QColor light;
  switch (state_) {
    case tw::LedState::Dark: light = QColor(0, 80, 0); break;
    case tw::LedState::Green: light = QColor(40, 230, 40); break;
    case tw::LedState::Red: light = QColor(230, 30, 30); break;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bulb = QRectF(rect()).adjusted(2, 2, -2, -2);
  QRadialGradient glow(bulb.center() - QPointF(bulb.width() / 5, bulb.height() / 5), bulb.width() / 1.5);
  glow.setColorAt(0, light.lighter(state_ == tw::LedState::Dark ? 130 : 160));
  glow.setColorAt(1, light);
  painter.setBrush(glow);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.drawEllipse(bulb);
}

/*
 * A tool window that draws a KswDiagramData's temperature points as a red curve over axes, ticks
 * and time labels. Hovering shows a point's line as a tooltip, and the context menu saves the
 * picture as PNG or SVG, or the values as CSV. Geometry comes from KswDiagramLayout, built from a
 * rectangle and the font's text height. The widget caches one layout in layout_ for tooltips, and
 * Refresh drops it whenever the data or the size changes. Paint builds a fresh layout for the
 * rectangle it is given, so it can draw to the screen, a QImage or an SVG generator alike. The
 * window never deletes data_; SetData only stores the pointer.
 */
#include "pages/ksw/CKSWDiagram.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <vector>

#include "session/AtomicFileWriter.h"
#include "ui/QtText.h"

namespace {

constexpr double kPointRadius = 2.0;
constexpr double kHoverRadius = 5.0;
const QColor kCurve(255, 0, 0);
const QColor kGrid(128, 128, 128);

// "8g" has both an ascender and a descender, so its height covers a full line of text.
int TextHeight(const QFontMetrics& metrics) { return metrics.boundingRect(QStringLiteral("8g")).height(); }

tw::KswDiagramLayout MakeLayout(const QRect& client, const QFontMetrics& metrics, const tw::KswDiagramData& data) {
  // The layout's Rect takes right and bottom edges, so they are computed as left + width and top +
  // height.
  const tw::KswDiagramLayout::Rect rect{client.left(), client.top(), client.left() + client.width(),
                                        client.top() + client.height()};
  return tw::KswDiagramLayout(rect, TextHeight(metrics), data, [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(tw::FromLatin1View(text));
  });
}

// The places to draw for many points: per pixel column its first, lowest, highest and last
// point, so that 100 000 points cost what a window's width of them costs.
std::vector<QPointF> Decimated(const std::vector<tw::KswDiagramLayout::PointF>& points) {
  std::vector<QPointF> out;
  // The reservation is capped at 8192, since decimation keeps at most four points per pixel
  // column.
  out.reserve(std::min<std::size_t>(points.size(), 8192));
  std::size_t i = 0;
  while (i < points.size()) {
    // A column is x rounded to the nearest pixel. Only consecutive points form one column, so a
    // column reached again later starts a new group.
    const long column = std::lround(points[i].x);
    std::size_t end = i;
    std::size_t low = i;
    std::size_t high = i;
    while (end < points.size() && std::lround(points[end].x) == column) {
      if (points[end].y < points[low].y) low = end;
      if (points[end].y > points[high].y) high = end;
      ++end;
    }
    // The lowest and highest points are ordered by index, so the polyline keeps the points' order.
    // Because the four picks never decrease, skipping repeats drops every duplicate. For example,
    // a lone point in its column is emitted once.
    std::size_t picks[] = {i, std::min(low, high), std::max(low, high), end - 1};
    // This start value can never equal a real index, so the first pick is always kept.
    std::size_t last = static_cast<std::size_t>(-1);
    for (std::size_t pick : picks) {
      if (pick == last) continue;
      out.emplace_back(points[pick].x, points[pick].y);
      last = pick;
    }
    i = end;
  }
  return out;
}

}  // namespace

CKSWDiagram::CKSWDiagram(QWidget* mainWindow)
    : ToolWindow(QStringLiteral("KSW Temperature Diagram"), mainWindow) {
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Paint fills the whole client rectangle with white, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(420, 280);
}

CKSWDiagram::~CKSWDiagram() = default;

void CKSWDiagram::SetData(const tw::KswDiagramData* data) {
  data_ = data;
  Refresh();
}

void CKSWDiagram::Refresh() {
  // Dropping the cached layout makes the next Layout() call rebuild it for the current size and
  // data.
  layout_.reset();
  update();
}

const tw::KswDiagramLayout& CKSWDiagram::Layout() {
  // With no data, the layout is built from this empty instance, so Layout never dereferences null.
  static const tw::KswDiagramData kNone;
  if (!layout_) layout_.emplace(MakeLayout(rect(), fontMetrics(), data_ != nullptr ? *data_ : kNone));
  return *layout_;
}

void CKSWDiagram::Paint(QPainter& painter, const QRect& client, const tw::KswDiagramData* data) {
  painter.fillRect(client, Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  // Null or empty data draws only the centred message: no axes and no layout.
  if (data == nullptr || data->Empty()) {
    painter.drawText(client, Qt::AlignCenter, QStringLiteral("No Data Available!"));
    return;
  }
  const QFontMetrics metrics = painter.fontMetrics();
  const tw::KswDiagramLayout layout = MakeLayout(client, metrics, *data);
  const int h = TextHeight(metrics);
  for (const auto& axis : layout.Axes()) {
    painter.drawLine(QPointF(axis.from.x, axis.from.y), QPointF(axis.to.x, axis.to.y));
  }
  // The labels are drawn into a large rectangle anchored at the label's top-left point, so the
  // text is never clipped.
  const QRectF wide(0, 0, 4096, 4096);
  painter.drawText(wide.translated(layout.CelsiusLabelAt().x, layout.CelsiusLabelAt().y), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("°C"));
  painter.drawText(wide.translated(layout.TimeAxisLabelAt().x, layout.TimeAxisLabelAt().y),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("t"));
  for (std::size_t i = 0; i < layout.Ticks().size(); ++i) {
    const auto& tick = layout.Ticks()[i];
    painter.setPen(QPen(Qt::black, 1));
    // Each tick label is right-aligned in a 1000-wide box that ends at TickLabelRight and is
    // centred vertically on the tick.
    painter.drawText(QRectF(layout.TickLabelRight() - 1000, tick.y - h, 1000, 2.0 * h), Qt::AlignRight | Qt::AlignVCenter,
                     tw::FromLatin1View(tick.label));
    painter.drawLine(QPointF(layout.TickFrom(), tick.y), QPointF(layout.TickTo(), tick.y));
    // Every tick except the first also gets a grey grid line from the tick's end to GridTo.
    if (i > 0) {
      painter.setPen(QPen(kGrid, 1));
      painter.drawLine(QPointF(layout.TickTo(), tick.y), QPointF(layout.GridTo(), tick.y));
    }
  }
  const std::vector<QPointF> points = Decimated(layout.Points());
  painter.setPen(QPen(kCurve, 1));
  // A polyline needs at least two points. A single point still gets its dot and axis mark below.
  if (points.size() > 1) painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  const double axisY = layout.XAxisY();
  for (const QPointF& p : points) {
    painter.setPen(QPen(kCurve, 1));
    painter.drawEllipse(p, kPointRadius, kPointRadius);
    painter.setPen(QPen(Qt::black, 1));
    // Each drawn point gets a 4-pixel mark on the time axis at its x.
    painter.drawLine(QPointF(p.x(), axisY + 2), QPointF(p.x(), axisY - 2));
  }
  painter.setPen(QPen(Qt::black, 1));
  const double bottom = client.top() + client.height();
  for (const auto& label : layout.TimeLabels()) {
    // Date and time are drawn as two lines, 23 and 13 pixels above the bottom, each centred on
    // label.x.
    painter.drawText(QRectF(label.x - 500, bottom - 23, 1000, h), Qt::AlignHCenter | Qt::AlignTop,
                     tw::FromLatin1View(label.date));
    painter.drawText(QRectF(label.x - 500, bottom - 13, 1000, h), Qt::AlignHCenter | Qt::AlignTop,
                     tw::FromLatin1View(label.time));
  }
}

void CKSWDiagram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect(), data_);
}

void CKSWDiagram::resizeEvent(QResizeEvent* event) {
  ToolWindow::resizeEvent(event);
  Refresh();
}

QString CKSWDiagram::ToolTipAt(const QPoint& position) {
  if (data_ == nullptr || data_->Empty()) return {};
  const long index = Layout().PointNear(position.x(), position.y(), kHoverRadius);
  // PointNear gives a negative index when no point lies within kHoverRadius. The index is also
  // checked against the data's own point count.
  if (index < 0 || static_cast<std::size_t>(index) >= data_->Points().size()) return {};
  // "dd.mm.yyyy;HH:MM:SS;value" shown as "dd.mm.yyyy HH:MM:SS  value °C".
  QString line = tw::FromLatin1View(data_->Points()[static_cast<std::size_t>(index)].line);
  const auto parts = line.split(QLatin1Char(';'));
  // A line that does not split into exactly three parts is shown unchanged.
  if (parts.size() != 3) return line;
  return parts[0] + QLatin1Char(' ') + parts[1] + QStringLiteral("  ") +
         QString::number(data_->Points()[static_cast<std::size_t>(index)].value, 'f', 2) + QStringLiteral(" °C");
}

bool CKSWDiagram::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      // When there is no text, the tooltip is hidden. The event returns true either way, so the
      // base class never shows its own tooltip.
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return ToolWindow::event(event);
}

QString CKSWDiagram::SavePicture(const QString& path) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The picture uses the window's current size from the origin, so it matches what is on screen.
  const QRect client(QPoint(0, 0), size());
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(client.size());
    svg.setViewBox(client);
    svg.setTitle(QStringLiteral("KSW Temperature Diagram"));
    QPainter painter;
    // If the painter cannot begin on the SVG generator, the call returns an error text and no file
    // is written.
    if (!painter.begin(&svg)) return QStringLiteral("The SVG picture could not be drawn.");
    painter.setFont(font());
    Paint(painter, client, data_);
    painter.end();
  } else {
    QImage image(client.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    Paint(painter, client, data_);
    painter.end();
    if (!image.save(&buffer, "PNG")) return QStringLiteral("The PNG picture could not be made.");
  }
  // The encoded bytes are written in one call to AtomicFileWriter::Replace. An empty QString means
  // success.
  const auto written = tw::AtomicFileWriter::Replace(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
  return written.ok ? QString() : QString::fromStdString(written.message);
}

QString CKSWDiagram::SaveValues(const QString& path) const {
  // Without data, the CSV of an empty KswDiagramData is written.
  const std::string csv = data_ != nullptr ? data_->Csv() : tw::KswDiagramData().Csv();
  const auto written = tw::AtomicFileWriter::Replace(path.toStdString(), csv);
  return written.ok ? QString() : QString::fromStdString(written.message);
}

void CKSWDiagram::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* picture = menu.addAction(QStringLiteral("Save Picture…"));
  QAction* values = menu.addAction(QStringLiteral("Save Values…"));
  // Save Values is disabled without data. Save Picture stays enabled and would then save the "No
  // Data Available!" picture.
  values->setEnabled(data_ != nullptr && !data_->Empty());
  QAction* chosen = menu.exec(event->globalPos());
  // A dismissed menu returns null and does nothing.
  if (chosen == nullptr) return;
  QString error;
  if (chosen == picture) {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), QString(),
                                                      QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty()) return;
    error = SavePicture(path);
  } else {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Values"), QString(),
                                                      QStringLiteral("CSV file (*.csv)"));
    if (path.isEmpty()) return;
    error = SaveValues(path);
  }
  // Only a non-empty error text shows a warning; a cancelled file dialog has already returned.
  if (!error.isEmpty()) QMessageBox::warning(this, QStringLiteral("Error"), error);
}

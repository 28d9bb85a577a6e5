// Renders the application's SVG icon into the PNG sizes of the hicolor theme, for desktops
// and menus that do not draw SVG.
//   tagwright-render-icon ICON.svg OUTPUT_DIR SIZE...  writes OUTPUT_DIR/SIZExSIZE/tagwright.png
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fputs("usage: tagwright-render-icon ICON.svg OUTPUT_DIR SIZE...\n", stderr);
    return 2;
  }
  const QIcon icon(args[1]);
  for (qsizetype i = 3; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0 || size > 1024) {
      std::fprintf(stderr, "tagwright-render-icon: bad size %s\n", qPrintable(args[i]));
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      icon.paint(&painter, image.rect());
    }
    // A blank picture means the SVG could not be read (missing image plugin): fail the build.
    bool drawn = false;
    for (int y = 0; y < size && !drawn; ++y) {
      for (int x = 0; x < size && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    }
    const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
    if (!drawn || !QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/tagwright.png"))) {
      std::fprintf(stderr, "tagwright-render-icon: cannot render %s at %d px\n", qPrintable(args[1]), size);
      return 1;
    }
  }
  return 0;
}

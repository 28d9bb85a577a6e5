// tagwright: the desktop program.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "AppCommandLine.h"
#include "CTagwrightApp.h"
#include "ProductInfo.h"
#include "sim/BusOptions.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tagwright"));
  QApplication::setApplicationVersion(QStringLiteral(TAGWRIGHT_VERSION));

  std::vector<std::string> arguments;
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  const tw::AppCommandLine line = tw::AppCommandLine::Parse(arguments);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tagwright: %s\n\n%s", line.error.c_str(), tw::AppCommandLine::Usage());
    return 2;
  }
  if (line.help) {
    std::fputs(tw::AppCommandLine::Usage(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("%s\n", tw::MainWindowTitle(tw::ProductInfo::Current()).c_str() + 1);
    return 0;
  }

  CTagwrightApp::StartOptions options;
  if (line.simulate) {
    tw::sim::BusOptions bus;
    if (!line.simulateFamily.empty()) bus.readers.front().version = line.simulateFamily;
    options.simulate = bus;
  }
  for (const std::string& file : line.files) options.files.append(QString::fromStdString(file));

  CTagwrightApp app;
  if (!app.Start(options)) return 1;
  return QApplication::exec();
}

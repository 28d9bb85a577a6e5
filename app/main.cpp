// tagwright: the desktop program.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui/CTagwrightApp.h"
#include "app/logic/AppCommandLine.h"
#include "app/logic/ProductInfo.h"
#include "sim/BusOptions.h"
#include "sim/CardTypes.h"

int main(int argc, char* argv[]) {
  // Answered before Qt looks for a display, so that they work on a console too.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::fputs(tw::AppCommandLine::Usage(), stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("%s\n", tw::MainWindowTitle(tw::ProductInfo::Current()).c_str() + 1);
      return 0;
    }
  }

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

  CTagwrightApp::StartOptions options;
  if (line.simulate) {
    tw::sim::BusOptions bus;
    if (!line.simulateFamily.empty()) bus.readers.front().version = line.simulateFamily;
    options.simulate = bus;
    const auto card = tw::sim::parseCardSpec(line.card.empty() ? "none" : line.card);
    if (!card.valid) {
      std::fprintf(stderr, "tagwright: --card: %s\n\n%s", card.error.c_str(), tw::AppCommandLine::Usage());
      return 2;
    }
    options.card = card.card;
  }
  for (const std::string& file : line.files) options.files.append(QString::fromStdString(file));

  CTagwrightApp app;
  if (!app.Start(options)) return 1;
  return QApplication::exec();
}

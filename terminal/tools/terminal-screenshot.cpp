// Pictures of the Terminal window for the manual: the program with a simulated reader, a few
// commands sent as a user would, then the window (and the macro definitions dialog) grabbed.
//   terminal-screenshot TERMINAL.png [MACROS.png]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "app/gui/CTagwrightApp.h"
#include "sim/Card.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "terminal/views/CMacroDefinitions.h"

namespace {

void Send(QWidget* terminal, const QString& line) {
  auto* commandLine = terminal->findChild<QComboBox*>(QStringLiteral("commandLine"));
  commandLine->lineEdit()->setText(line);
  QTest::mouseClick(terminal->findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
  QTest::qWait(250);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs("Usage: terminal-screenshot TERMINAL.png [MACROS.png]\n", stderr);
    return 2;
  }
  // A macro file of its own, in a folder of its own.
  QTemporaryDir folder;
  const QString start = QDir::currentPath();
  QDir::setCurrent(folder.path());
  QFile macros(folder.filePath(QStringLiteral("Tagwright.mac")));
  if (macros.open(QIODevice::WriteOnly)) {
    macros.write("[Tests:Read UID]\r\n(select the card)select\r\n::sleep 50\r\nread block:04\r\n\r\n"
                 "[Tests:Reset]\r\nx\r\n\r\n[Setup:Antenna]\r\nantenna on\r\n\r\n");
    macros.close();
  }

  tw::sim::BusOptions bus;
  bus.readers.front().version = "Plenivox 1.1";
  CTagwrightApp::StartOptions options;
  options.simulate = bus;
  CTagwrightApp app;
  if (!app.Start(options)) return 1;
  app.Simulator()->reader(0).placeCard(tw::sim::Card::classic({0x04, 0xA1, 0xB2, 0xC3}, tw::sim::Card::factoryKey()));
  app.Connection().OpenOrClose();
  QTest::qWait(300);

  CDialogTerminal* terminal = app.Terminal();
  terminal->resize(qEnvironmentVariableIntValue("TW_SHOT_WIDTH") > 0 ? qEnvironmentVariableIntValue("TW_SHOT_WIDTH") : 340,
                  qEnvironmentVariableIntValue("TW_SHOT_HEIGHT") > 0 ? qEnvironmentVariableIntValue("TW_SHOT_HEIGHT") : 620);
  Send(terminal, QStringLiteral("v"));
  // The notice only: a simulated reader answers faster than a real one, so its times say little.
  auto* logTiming = terminal->findChild<QCheckBox*>(QStringLiteral("logTimingBox"));
  logTiming->click();
  logTiming->click();
  Send(terminal, QStringLiteral("select"));
  Send(terminal, QStringLiteral("\"Tests:Read UID\""));
  Send(terminal, QStringLiteral("::foo"));
  terminal->findChild<QCheckBox*>(QStringLiteral("debugOutputBox"))->click();
  Send(terminal, QStringLiteral("read register:04"));
  terminal->findChild<QComboBox*>(QStringLiteral("commandLine"))->lineEdit()->setText(QStringLiteral("read block:04"));
  QTest::qWait(100);

  bool ok = terminal->grab().save(arguments[1]);
  if (arguments.size() > 2) {
    CMacroDefinitions dialog(terminal->Logic().Macros(), terminal);
    dialog.show();
    if (QTreeWidgetItem* macro = dialog.MacroItem("Tests:Read UID")) macro->treeWidget()->setCurrentItem(macro);
    QTest::qWait(100);
    ok = dialog.grab().save(arguments[2]) && ok;
  }
  QDir::setCurrent(start);
  if (!ok) std::fputs("terminal-screenshot: can not write the picture\n", stderr);
  return ok ? 0 : 1;
}

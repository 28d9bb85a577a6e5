// Writes pictures of the main window for the manual: the program with a simulated reader,
// opened as a user would with F5.
//   tagwright-screenshot OUT.png [FAMILY [DESKTOP.png]]
//   tagwright-screenshot --dialogs FOLDER        the connection dialogs and the About box
// DESKTOP.png: the whole screen, to see the floating windows around the main window.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/gui/CAboutDialog.h"
#include "app/gui/CCommSettings.h"
#include "app/gui/CMainFrame.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CSelectStationID.h"
#include "app/gui/CSetTimeout.h"
#include "app/gui/CTagwrightApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs("Usage: tagwright-screenshot OUT.png [FAMILY]\n", stderr);
    return 2;
  }
  if (arguments[1] == QStringLiteral("--dialogs") && arguments.size() > 2) {
    const QString folder = arguments[2];
    const std::uint8_t ids[] = {1, 0xC8};
    CCommSettings manual(9600, 0);
    CSelectStationID station(ids);
    CSetTimeout timeout(300);
    CAboutDialog about;
    bool ok = manual.grab().save(folder + "/open-reader-manual.png");
    ok = station.grab().save(folder + "/select-station-id.png") && ok;
    ok = timeout.grab().save(folder + "/set-timeout.png") && ok;
    ok = about.grab().save(folder + "/about.png") && ok;
    CTagwrightApp app;
    CPCSCStatus pcsc(app, nullptr);
    ok = pcsc.grab().save(folder + "/pcsc-state.png") && ok;
    return ok ? 0 : 1;
  }

  tw::sim::BusOptions bus;
  if (arguments.size() > 2) bus.readers.front().version = arguments[2].toStdString();
  bus.readers.front().serial = {0x4B, 0x52, 0x30, 0x31, 0x17};
  CTagwrightApp::StartOptions options;
  options.simulate = bus;
  CTagwrightApp app;
  if (!app.Start(options)) return 1;
  app.Connection().OpenOrClose();
  QTest::qWait(300);
  if (!app.MainFrame()->grab().save(arguments[1])) {
    std::fprintf(stderr, "tagwright-screenshot: can not write %s\n", qPrintable(arguments[1]));
    return 1;
  }
  if (arguments.size() > 3) {
    QScreen* screen = app.MainFrame()->screen();
    if (!screen->grabWindow(0).save(arguments[3])) return 1;
  }
  return 0;
}

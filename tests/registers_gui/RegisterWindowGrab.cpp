// Pictures of the Register page and the Edit Register window with a simulated reader opened, for
// looking at the layout and for docs/:
//   register-window-grab FOLDER [VERSION [REG_TAB [PROT_TAB]]]
// writes FOLDER/register-page.png, FOLDER/main-window.png and FOLDER/edit-register.png. The
// Edit Register window follows the third register edit of the shown tab.
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <cstdio>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "registers/views/CEditRegister.h"
#include "registers/views/CViewRegister.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs("Usage: register-window-grab FOLDER [VERSION [REG_TAB [PROT_TAB]]]\n", stderr);
    return 2;
  }
  const QString folder = arguments[1];
  tw::sim::BusOptions bus;
  bus.readers.front().version = arguments.size() > 2 ? arguments[2].toStdString() : "Zwyn 2.0";
  bus.readers.front().serial = {0x4B, 0x52, 0x30, 0x31, 0x17};
  CTagwrightApp::StartOptions options;
  options.simulate = bus;
  CTagwrightApp app;
  if (!app.Start(options)) return 1;
  app.Connection().OpenOrClose();
  if (!app.Connection().IsOpen()) {
    std::fputs("register-window-grab: the simulated reader did not open\n", stderr);
    return 1;
  }

  auto* page = qobject_cast<CViewRegister*>(app.View()->Page(tw::PageId::kRegister));
  if (arguments.size() > 3) {
    page->findChild<QTabBar*>(QStringLiteral("registerTabs"))
        ->setCurrentIndex(arguments[3].toInt());
  }
  if (arguments.size() > 4) {
    page->findChild<QTabBar*>(QStringLiteral("protocolTabs"))
        ->setCurrentIndex(arguments[4].toInt());
  }
  app.EditRegister()->show();
  app.MainFrame()->activateWindow();
  if (!QTest::qWaitForWindowActive(app.MainFrame()))
    std::fputs("register-window-grab: main window not active\n", stderr);
  if (auto* edit = page->findChild<QLineEdit*>(QStringLiteral("registerEdit3"));
      edit->isEnabled()) {
    edit->setFocus(Qt::MouseFocusReason);
  }
  QTest::qWait(300);

  bool ok = page->grab().save(folder + QStringLiteral("/register-page.png"));
  ok = app.MainFrame()->grab().save(folder + QStringLiteral("/main-window.png")) && ok;
  ok = app.EditRegister()->grab().save(folder + QStringLiteral("/edit-register.png")) && ok;
  if (!ok) std::fputs("register-window-grab: can not write the pictures\n", stderr);
  return ok ? 0 : 1;
}

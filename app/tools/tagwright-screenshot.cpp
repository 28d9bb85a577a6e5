// Writes pictures of the main window for the manual: the program with a simulated reader,
// opened as a user would with F5.
//   tagwright-screenshot OUT.png [FAMILY [DESKTOP.png]]
//   tagwright-screenshot --dialogs FOLDER        the connection dialogs, the About box and
//                                                the DES tool after an encryption
//   tagwright-screenshot --pages FOLDER          the card pages, each after a button press,
//                                                beside the Terminal with the reader's answer
// DESKTOP.png: the whole screen, to see the floating windows around the main window.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/gui/CAboutDialog.h"
#include "app/gui/CCommSettings.h"
#include "app/gui/CMainFrame.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CSelectStationID.h"
#include "app/gui/CSetTimeout.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "destool/CDESTool.h"
#include "pages/common/CViewPage.h"
#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/CViewKSW.h"
#include "sim/Card.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "app/tools/FirmwarePageScene.h"

namespace {

// What the user does on a page before the picture is taken: fields typed in, then buttons
// pressed one after the other, each once the reader's answer to the one before is in the log.
struct PageScene {
  tw::PageId page;
  const char* file;
  std::vector<std::pair<const char*, const char*>> fields;  // settings key, text
  std::vector<const char*> actions;
  const char* card = nullptr;  // a card spec put in the field first; none: the MIFARE card
};

const PageScene kPageScenes[] = {
    {tw::PageId::kOperations, "operations-page.png", {{"Sector", "01"}, {"Block", "04"}},
     {"login", "block-read"}},
    {tw::PageId::kTicketing, "ticketing-page.png",
     {{"Sector", "01"}, {"Block", "05"}, {"ValueBlockData", "00000064"}, {"Value", "0000000A"}},
     {"login", "write", "decrement", "read"}},
    {tw::PageId::kIsoCommands, "iso-commands-page.png", {}, {"req-a", "rats"}},
    // Writes an administration card onto the card in the field and reads it back.
    {tw::PageId::kWiegand, "wiegand-page.png",
     {{"UserKey", "A1B2C3D4E5F6"}, {"UserSector", "05"}, {"UserBits", "1A"}, {"UserStart", "08"}},
     {"login", "write", "read"}},
    {tw::PageId::kJewel, "jewel-page.png", {{"Add", "10"}, {"Data", "5A"}},
     {"get-uid", "write-e", "read-all"}, "jewel:0A1B2C3D"},
    {tw::PageId::kMyD, "myd-page.png", {}, {"authenticate", "send"}, "myd"},
    // Logs in with the preset key and adds a my-d S key to the reader's key table.
    {tw::PageId::kKeyManagement, "key-management-page.png",
     {{"KeyData", "00112233445566778899AABBCCDDEEFF"}, {"UserData", "011234560203"}},
     {"login", "add-key", "get-status"}},
    // Creates an application (Command 7, Create Application), lists and selects it.
    {tw::PageId::kDesfire, "desfire-page.png", {{"Command", "7"}, {"Data", "A1A2A30F02"}},
     {"send", "get-app-ids", "select-app", "get-file-ids"}, "desfire"},
};

void TypeInto(QWidget* field, const char* text) {
  QLineEdit* edit = qobject_cast<QLineEdit*>(field);
  if (edit == nullptr) {
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
      // A drop-down list without an edit takes the index.
      if (!combo->isEditable()) {
        combo->setCurrentIndex(QString::fromLatin1(text).toInt());
        return;
      }
      edit = combo->lineEdit();
    }
  }
  if (edit == nullptr) return;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromLatin1(text));
}

// The Terminal to the left of the main window, as the program places them at start-up.
QPixmap Beside(const QPixmap& terminal, const QPixmap& main) {
  constexpr int kGap = 3;
  QPixmap both(terminal.width() + kGap + main.width(), std::max(terminal.height(), main.height()));
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawPixmap(0, 0, terminal);
  painter.drawPixmap(terminal.width() + kGap, 0, main);
  return both;
}

// The KSW page after Get Temp. from a logger holding a day of values (one every 1350 s), and
// its diagram window.
bool GrabKswPage(CTagwrightApp& app, const QString& folder) {
  QTemporaryDir scratch;
  if (!scratch.isValid()) return false;
  const QString values = scratch.filePath(QStringLiteral("day.txt"));
  {
    QFile file(values);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // 15 June 2026, 00:00 UTC; a day's swing with passing clouds.
    QByteArray text = "period 1350\nstart 1781481600\n";
    for (int i = 0; i < 64; ++i) {
      const double t = i * 1350.0;
      const double celsius = 17.0 + 8.0 * std::sin((t / 86400.0 - 0.3) * 2 * std::numbers::pi) + 1.2 * std::sin(t / 5000.0);
      text += QByteArray::number(celsius, 'f', 2) + "\n";
    }
    file.write(text);
  }
  const auto card = tw::sim::parseCardSpec(("ksw:" + values).toStdString());
  if (!card.card) return false;
  if (auto* clear = app.Terminal()->findChild<QPushButton*>(QStringLiteral("clearViewButton"))) clear->click();
  app.Simulator()->reader(0).placeCard(*card.card);
  app.View()->ShowPage(tw::PageId::kKsw);
  auto* page = qobject_cast<CViewKSW*>(app.View()->Page(tw::PageId::kKsw));
  auto* button = page != nullptr ? page->findChild<QPushButton*>(QStringLiteral("action-get-temp")) : nullptr;
  if (button == nullptr || !button->isEnabled() || page->Diagram() == nullptr) {
    std::fprintf(stderr, "tagwright-screenshot: no KSW page to read with\n");
    return false;
  }
  button->click();
  QTest::qWait(100);
  CKSWDiagram* diagram = page->Diagram();
  diagram->resize(640, 360);
  diagram->show();
  QTest::qWait(50);
  bool ok = Beside(app.Terminal()->grab(), app.MainFrame()->grab()).save(folder + "/ksw-page.png");
  ok = diagram->grab().save(folder + "/ksw-diagram.png") && ok;
  diagram->hide();
  return ok;
}

bool GrabPages(const QString& folder) {
  tw::sim::BusOptions bus;
  bus.readers.front().serial = {0x4B, 0x52, 0x30, 0x31, 0x17};
  CTagwrightApp::StartOptions options;
  options.simulate = bus;
  CTagwrightApp app;
  if (!app.Start(options)) return false;
  const tw::sim::Card classic = tw::sim::Card::classic({0x8C, 0x41, 0x2E, 0x07}, tw::sim::Card::factoryKey());
  app.Simulator()->reader(0).placeCard(classic);
  app.Connection().OpenOrClose();
  if (!app.Connection().IsOpen()) return false;
  bool ok = true;
  for (const PageScene& scene : kPageScenes) {
    // Each picture shows only its own page's answers.
    if (auto* clear = app.Terminal()->findChild<QPushButton*>(QStringLiteral("clearViewButton"))) {
      clear->click();
    }
    const auto card = scene.card != nullptr ? tw::sim::parseCardSpec(scene.card).card : classic;
    if (card) app.Simulator()->reader(0).placeCard(*card);
    app.View()->ShowPage(scene.page);
    CViewPage* page = app.View()->Page(scene.page);
    for (const auto& [key, text] : scene.fields) {
      TypeInto(page->findChild<QWidget*>(QStringLiteral("field") + key), text);
    }
    for (const char* action : scene.actions) {
      auto* button = page->findChild<QPushButton*>(QStringLiteral("action-") + action);
      if (button == nullptr || !button->isEnabled()) {
        std::fprintf(stderr, "tagwright-screenshot: no button %s\n", action);
        return false;
      }
      const std::size_t before = app.Terminal()->Log().PlainText().size();
      button->setFocus();
      button->click();
      if (!QTest::qWaitFor([&] { return app.Terminal()->Log().PlainText().size() > before; },
                           3000)) {
        std::fprintf(stderr, "tagwright-screenshot: no answer to %s\n", action);
      }
      QTest::qWait(100);  // the rest of the answer
    }
    const QString file = folder + "/" + scene.file;
    if (!Beside(app.Terminal()->grab(), app.MainFrame()->grab()).save(file)) {
      std::fprintf(stderr, "tagwright-screenshot: can not write %s\n", qPrintable(file));
      ok = false;
    }
  }
  ok = GrabKswPage(app, folder) && ok;
  ok = GrabFirmwarePage(app, folder + "/firmware-page.png") && ok;
  return ok;
}

}  // namespace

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
    CDESTool des(nullptr);
    des.findChild<QComboBox*>(QStringLiteral("keyBox"))
        ->setEditText(QStringLiteral("0123456789ABCDEFFE01FE01FE01FE01"));
    des.findChild<QComboBox*>(QStringLiteral("dataBox"))
        ->setEditText(QStringLiteral("4E6F7720697320744E6F772069732074"));
    des.findChild<QPushButton*>(QStringLiteral("encryptButton"))->click();
    ok = des.grab().save(folder + "/des-tool.png") && ok;
    return ok ? 0 : 1;
  }

  if (arguments[1] == QStringLiteral("--pages") && arguments.size() > 2) {
    return GrabPages(arguments[2]) ? 0 : 1;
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

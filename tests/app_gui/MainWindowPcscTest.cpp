// The main window with PC/SC readers served by pcscd and the simulated reader driver: open,
// identity, the PC/SC State window following the card, close.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/gui/CMainFrame.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "tests/app_gui/GuiTestSupport.h"
#include "tests/support/SimPcscd.h"

using Command = CMainFrame::Command;
using tw::test::SimReader;

// Runs the main window against the simulated pcscd, which lives for the whole run while each test
// builds and drops its own application.
class MainWindowPcscTest : public QObject {
  Q_OBJECT

 private:
  // Started in initTestCase and stopped in cleanupTestCase; SetCard puts a card into or takes it
  // out of one named simulated reader.
  tw::test::SimPcscd pcscd_;
  std::unique_ptr<CTagwrightApp> app_;
  // Obtained from app_ and cleared together with it in cleanup.
  CMainFrame* frame_ = nullptr;

  // F8 scans the ports, and the reader must then be in the device list before it is selected. For
  // a PC/SC device the manual open and timeout commands are disabled, and F5 opens it.
  void OpenReader(SimReader reader) {
    app_ = std::make_unique<CTagwrightApp>();
    QVERIFY(app_->Start({}));
    frame_ = app_->MainFrame();
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    const QString name = QString::fromStdString(tw::test::ReaderNameOf(reader));
    QTest::keyClick(frame_, Qt::Key_F8);
    QVERIFY2(frame_->DeviceList()->findText(name) >= 0, "the scan lists the PC/SC reader");
    frame_->SelectDevice(name);
    QVERIFY(!gui_test::Enabled(frame_, Command::kOpenManually));
    QVERIFY(!gui_test::Enabled(frame_, Command::kSetTimeout));
    QTest::keyClick(frame_, Qt::Key_F5);
    QVERIFY(app_->Connection().IsOpen());
  }

 private slots:
  void initTestCase() { QVERIFY2(pcscd_.Start(), pcscd_.Error().c_str()); }
  void cleanupTestCase() { pcscd_.Stop(); }

  // Empties both simulated readers so no card is left over from an earlier test.
  void init() {
    QVERIFY(pcscd_.SetCard(SimReader::Kro, false));
    QVERIFY(pcscd_.SetCard(SimReader::Neutral, false));
  }

  void cleanup() {
    app_.reset();
    frame_ = nullptr;
  }

  // The State window is shown as soon as the PC/SC reader opens. It follows the card in and out
  // within five seconds, and once F5 closes the reader it hides, stops polling and falls back to
  // N/A.
  void makersReaderShowsTheCardComingAndGoing() {
    QVERIFY(pcscd_.SetCard(SimReader::Kro, true));
    OpenReader(SimReader::Kro);
    CPCSCStatus* status = app_->PcscStatus();
    QCOMPARE(app_->View()->ReaderText(), QStringLiteral("Zwyn 2.1"));
    QCOMPARE(app_->View()->DeviceIdText(), QStringLiteral("123456789A"));
    QVERIFY(status->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(status->StatusText(), QStringLiteral("Card present"), 5000);
    // Each ATR byte is shown as two hex digits followed by a space.
    QTRY_COMPARE_WITH_TIMEOUT(status->AtrText(), QStringLiteral("3B 80 80 01 01 "), 5000);

    QVERIFY(pcscd_.SetCard(SimReader::Kro, false));
    QTRY_COMPARE_WITH_TIMEOUT(status->StatusText(), QStringLiteral("No card found"), 5000);
    QCOMPARE(status->AtrText(), QString());

    QTest::keyClick(frame_, Qt::Key_F5);
    QVERIFY(!app_->Connection().IsOpen());
    QVERIFY(!status->isVisible());
    QVERIFY(!status->Polling());
    QCOMPARE(status->StatusText(), QStringLiteral("N/A"));
    QCOMPARE(app_->View()->ReaderText(), QString());
  }

  void otherReaderOpensAndResetsItsCommunication() {
    OpenReader(SimReader::Neutral);
    QCOMPARE(app_->View()->ReaderText(), QStringLiteral("Zwyn 2.2"));
    QCOMPARE(app_->View()->DeviceIdText(), QStringLiteral("0A1B2C3D4E"));
    QTRY_COMPARE_WITH_TIMEOUT(app_->PcscStatus()->StatusText(), QStringLiteral("No card found"),
                              5000);
    QTest::keyClick(frame_, Qt::Key_Escape);  // Reset Communication: reader mode 1
    // The simulator's record of the last request shows that Reset Communication went out as a
    // control request.
    QVERIFY(QString::fromStdString(pcscd_.LastRequest(SimReader::Neutral)).startsWith("control"));
    // Reconnecting afterwards leaves the reader open and the State window still shown.
    app_->Connection().ResetAndReconnect();
    QVERIFY(app_->Connection().IsOpen());
    QVERIFY(app_->PcscStatus()->isVisible());
    QTest::keyClick(frame_, Qt::Key_F5);
    QVERIFY(!app_->PcscStatus()->isVisible());
  }
};

int main(int argc, char** argv) {
  // Before any thread exists: a mount namespace is a per-thread attribute until then.
  if (!tw::test::IsolatePcscdSocket()) {
    // Failing to isolate is not fatal: the tests then use the system's own pcscd socket.
    std::fprintf(stderr, "note: no private /run/pcscd (not root?); using the machine's\n");
  }
  QApplication application(argc, argv);
  MainWindowPcscTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowPcscTest.moc"

// The Register page with the maker's PC/SC reader served by pcscd and the simulated driver:
// registers read with "rp", the USB factory values, written with "wp" on Apply Settings, and
// read back from the reopened reader.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "registers/views/CViewRegister.h"
#include "tests/support/ModalDialogAnswer.h"
#include "tests/support/SimPcscd.h"
#include "ui/HexLineEdit.h"

namespace {

using Command = CMainFrame::Command;
using tw::testing::AnswerDialog;
using tw::test::SimReader;

class RegisterWindowPcsc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start({}));
    frame_ = app_->MainFrame();
    page_ = qobject_cast<CViewRegister*>(app_->View()->Page(tw::PageId::kRegister));
    ASSERT_NE(page_, nullptr);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }

  void TearDown() override {
    app_.reset();
    pcscd_.Stop();
  }

  void OpenReader(SimReader reader) {
    const QString name = QString::fromStdString(tw::test::ReaderNameOf(reader));
    QTest::keyClick(frame_, Qt::Key_F8);
    ASSERT_GE(frame_->DeviceList()->findText(name), 0) << "the scan lists the PC/SC reader";
    frame_->SelectDevice(name);
    QTest::keyClick(frame_, Qt::Key_F5);
    ASSERT_TRUE(app_->Connection().IsOpen());
  }

  HexLineEdit* RegisterEdit(int slot) {
    return page_->findChild<HexLineEdit*>(QStringLiteral("registerEdit%1").arg(slot + 1));
  }
  QString Text(const char* name) {
    return page_->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  QString ProtocolText() {
    return page_->findChild<HexLineEdit*>(QStringLiteral("protocolEdit"))->text();
  }

  tw::test::SimPcscd pcscd_;
  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
  CViewRegister* page_ = nullptr;
};

TEST_F(RegisterWindowPcsc, UsbFactoryValuesAreAppliedAndReadBackAfterTheReconnect) {
  ASSERT_NO_FATAL_FAILURE(OpenReader(SimReader::Kro));
  ASSERT_EQ(CodeOf(app_->Connection().FamilyCode()), 7);
  EXPECT_EQ(Text("statusText"), QStringLiteral("active: USB"));
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("01"));
  EXPECT_EQ(RegisterEdit(5)->text(), QStringLiteral("23"));

  // Registers of the running reader are set over serial lines only.
  RegisterEdit(2)->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(RegisterEdit(2)->hasFocus());
  EXPECT_FALSE(frame_->Action(Command::kSetImmediately)->isEnabled());

  frame_->Action(Command::kSetDefaults)->trigger();
  EXPECT_EQ(RegisterEdit(1)->text(), QStringLiteral("06")) << "USB readers default to 460800";
  EXPECT_EQ(ProtocolText(), QStringLiteral("4A"));
  EXPECT_EQ(Text("baudText"), QStringLiteral("460800 Baud"));
  RegisterEdit(0)->selectAll();
  QTest::keyClicks(RegisterEdit(0), QStringLiteral("07"));

  auto answered =
      AnswerDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  ASSERT_TRUE(frame_->Action(Command::kApplySettings)->isEnabled());
  frame_->Action(Command::kApplySettings)->trigger();
  ASSERT_TRUE(*answered) << "460800 asks the high-baud-rate question";

  ASSERT_TRUE(app_->Connection().IsOpen()) << "the reader is reconnected after the apply";
  EXPECT_EQ(RegisterEdit(0)->text(), QStringLiteral("07"));
  EXPECT_EQ(RegisterEdit(1)->text(), QStringLiteral("06"));
  EXPECT_EQ(ProtocolText(), QStringLiteral("4A"));
  EXPECT_FALSE(frame_->Action(Command::kApplySettings)->isEnabled());
}

}  // namespace

// The card pages with PC/SC readers served by pcscd and the simulated driver: the pages send
// their commands only over a serial line, so every button stays disabled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewCardPage.h"
#include "tests/support/SimPcscd.h"

namespace {

using tw::PageId;
using tw::test::SimReader;

// Each test starts the simulated pcscd before the program and gets one reader kind as its
// parameter; the fixture holds the daemon, the program and its main frame.
class CardPagesPcsc : public ::testing::TestWithParam<SimReader> {
 protected:
  void SetUp() override {
    // If the daemon does not come up, the test stops here and shows the daemon's own error text.
    ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
    app_ = std::make_unique<CTagwrightApp>();
    // Empty start options set no serial simulation, so the PC/SC reader is the only device the
    // scan can find.
    ASSERT_TRUE(app_->Start({}));
    frame_ = app_->MainFrame();
    // Key clicks reach only the active window, so the test waits until the frame is active before
    // pressing any key.
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  }

  void TearDown() override {
    // The program is destroyed first, while the daemon is still serving its connection; the daemon
    // stops after that.
    app_.reset();
    pcscd_.Stop();
  }

  tw::test::SimPcscd pcscd_;
  std::unique_ptr<CTagwrightApp> app_;
  CMainFrame* frame_ = nullptr;
};

TEST_P(CardPagesPcsc, EveryButtonStaysDisabled) {
  const QString name = QString::fromStdString(tw::test::ReaderNameOf(GetParam()));
  QTest::keyClick(frame_, Qt::Key_F8);
  // findText gives -1 when no entry has the reader's name, which fails this check.
  ASSERT_GE(frame_->DeviceList()->findText(name), 0) << "the scan lists the PC/SC reader";
  frame_->SelectDevice(name);
  QTest::keyClick(frame_, Qt::Key_F5);
  ASSERT_TRUE(app_->Connection().IsOpen());

  // Only these three pages are checked here; the Jewel page is not.
  for (PageId id : {PageId::kOperations, PageId::kTicketing, PageId::kIsoCommands}) {
    auto* page = qobject_cast<CViewCardPage*>(app_->View()->Page(id));
    ASSERT_NE(page, nullptr);
    for (const tw::ActionSpec& action : page->Logic().Actions()) {
      // The button is found by its name built from the action name's data and length, so that name
      // need not end in a null character.
      auto* button = page->findChild<QPushButton*>(QStringLiteral("action-") +
                                                   QString::fromUtf8(action.name.data(),
                                                                     action.name.size()));
      ASSERT_NE(button, nullptr) << action.name;
      EXPECT_FALSE(button->isEnabled()) << page->Caption().toStdString() << ": " << action.name;
    }
  }
  auto* state = app_->View()->Page(PageId::kOperations)->findChild<QCheckBox*>(
      QStringLiteral("fieldUserPort"));
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->isEnabled());
}

// Two runs: Kro is named "Makers", and the other reader kind is named "Other".
INSTANTIATE_TEST_SUITE_P(Readers, CardPagesPcsc,
                         ::testing::Values(SimReader::Kro, SimReader::Neutral),
                         [](const auto& info) {
                           return info.param == SimReader::Kro ? "Makers" : "Other";
                         });

}  // namespace

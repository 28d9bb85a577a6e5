// The DESFire page as widgets (offscreen) over a scripted command layer: a session through the
// buttons with a SAM mode switch, the application list filled from an answer, the key label,
// the data hint of the chosen command, a field left through the keyboard and the data Send
// hands over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "pages/desfire/CViewDESFire.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/FakePageContext.h"
#include "tests/support/ScriptedDesfireLink.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"

namespace {

using D = tw::DesfireLogic;
using Call = tw::testing::DesfireScript::Call;
using Entry = tw::testing::RecordingLogSink::Entry;

class DesfirePageGui : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_.ascii = true;
    page_ = std::make_unique<CViewDESFire>(context_, std::make_unique<tw::testing::ScriptedDesfireLink>(script_));
    page_->resize(640, 480);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
  }

  template <typename T>
  T* Child(const char* name) {
    T* widget = page_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QPushButton* ButtonOf(std::string_view action) {
    return Child<QPushButton>((std::string("action-") + std::string(action)).c_str());
  }
  void Click(std::string_view action) {
    QPushButton* button = ButtonOf(action);
    ASSERT_TRUE(button->isEnabled()) << action;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  tw::testing::FakeConnection connection_;
  tw::testing::FakePageContext context_{connection_};
  tw::testing::DesfireScript script_;
  std::unique_ptr<CViewDESFire> page_;
};

TEST_F(DesfirePageGui, ASessionThroughTheButtons) {
  // Created disabled; a reader that confirms the SAM off enables all but SAM OFF.
  EXPECT_FALSE(ButtonOf(D::kSamOff)->isEnabled());
  EXPECT_FALSE(ButtonOf(D::kLogin)->isEnabled());
  script_.Answer("00");
  page_->UpdateForReader();
  EXPECT_FALSE(ButtonOf(D::kSamOff)->isEnabled());
  for (std::string_view action : {D::kSam1, D::kSam2, D::kSam3, D::kLogin, D::kGetAppIds, D::kSelectApp,
                                  D::kGetFileIds, D::kSetFileSettings, D::kSend}) {
    EXPECT_TRUE(ButtonOf(action)->isEnabled()) << action;
  }
  EXPECT_EQ(ButtonOf(D::kSam1)->toolTip(),
            "Switches ON SAM and use the complete functionality within DESFire commands.");
  auto* keyLabel = Child<QLabel>("fieldAuthDataLabel");
  EXPECT_EQ(keyLabel->text(), "Ke&y(16)");

  // Mode 2, confirmed: the SAM buttons swap and the key label asks for a key reference.
  script_.Answer("02");
  Click(D::kSam2);
  EXPECT_TRUE(ButtonOf(D::kSamOff)->isEnabled());
  EXPECT_FALSE(ButtonOf(D::kSam1)->isEnabled());
  EXPECT_EQ(keyLabel->text(), "AuthMode(1)+KeyNoSAM(1)+Ke&yV(1)[+TagUID(7)]");

  // The application list comes from the answer, the card level last.
  script_.Answer("00112233445566");
  Click(D::kGetAppIds);
  auto* apps = Child<HexComboBox>("fieldAppID");
  ASSERT_EQ(apps->count(), 3);
  EXPECT_EQ(apps->itemText(0), "112233");
  EXPECT_EQ(apps->itemText(2), "000000");
  EXPECT_EQ(apps->currentText(), "112233");

  // Choosing the second ID and selecting it: the card and the SAM answer, each after its remark.
  apps->setCurrentIndex(1);
  script_.Answer("00");
  script_.Answer("9000");
  Click(D::kSelectApp);
  EXPECT_EQ(script_.calls.back(), (Call{56, {'4', '4', '5', '5', '6', '6'}}));
  ASSERT_GE(context_.log.entries.size(), 4u);
  const auto last = context_.log.entries.end();
  EXPECT_EQ((std::vector<Entry>(last - 4, last)),
            (std::vector<Entry>{{"Tag ", {}, tw::kLogGreen}, {"00", {}, tw::kLogBlack},
                                {"SAM ", {}, tw::kLogGreen}, {"9000", {}, tw::kLogBlack}}));

  // A command from the list shows its hint; odd data gets its "0" when the field is left.
  auto* list = Child<QComboBox>("fieldCommand");
  list->setCurrentIndex(26);
  EXPECT_EQ(Child<QLabel>("dataHint")->text(), "Offset(3) + Length(3)");
  auto* data = Child<HexLineEdit>("fieldData");
  data->setFocus();
  QTest::keyClicks(data, "abc");
  EXPECT_EQ(data->text(), "ABC");
  QTest::keyClick(data, Qt::Key_Tab);
  EXPECT_EQ(data->text(), "ABC0");
  script_.Answer("S91BE");
  Click(D::kSend);
  EXPECT_EQ(script_.calls.back(), (Call{21, {'A', 'B', 'C', '0'}}));
  EXPECT_EQ(context_.log.entries.back(), (Entry{"S91BE", {}, tw::kLogBlack}));

  // SAM OFF whatever the answer: the mode buttons come back and the label with them.
  Click(D::kSamOff);
  EXPECT_FALSE(ButtonOf(D::kSamOff)->isEnabled());
  EXPECT_TRUE(ButtonOf(D::kSam3)->isEnabled());
  EXPECT_EQ(keyLabel->text(), "Ke&y(16)");
  EXPECT_EQ(apps->count(), 1);
}

}  // namespace

// The DES tool window as real widgets (offscreen): what it starts with, the filling and rating
// when a field loses the focus, Encrypt / Decrypt with the used texts moved to the top.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "destool/CDESTool.h"

namespace {

class DesToolWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_.show();
    tool_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool_));
  }

  template <typename T>
  T* Child(const char* name) {
    T* child = tool_.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QComboBox* Key() { return Child<QComboBox>("keyBox"); }
  QComboBox* Data() { return Child<QComboBox>("dataBox"); }
  QString Left() { return Child<QLabel>("leftStrength")->text(); }
  QString Right() { return Child<QLabel>("rightStrength")->text(); }
  QString Result() { return Child<QLineEdit>("resultField")->text(); }

  // Types into a box as a user does: focus in, select all, type, then Tab away.
  void Type(QComboBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
  }
  void TypeAndLeave(QComboBox* box, const QString& text) {
    Type(box, text);
    Child<QCheckBox>("cbcMode")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->hasFocus(); }));
  }

  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }

  CDESTool tool_{nullptr};
};

TEST_F(DesToolWindow, StartsWithZeroBlocksAndTheExampleKey) {
  EXPECT_EQ(tool_.windowTitle(), QStringLiteral("DES Encryption / Decryption"));
  EXPECT_EQ(Key()->currentText(), QStringLiteral("0000000000000000"));
  EXPECT_EQ(Items(Key()), QStringList{QStringLiteral("7B2E05C9A1D4386F0E5A92C7B13D684E")});
  EXPECT_EQ(Data()->currentText(), QStringLiteral("0000000000000000"));
  EXPECT_EQ(Data()->count(), 0);
  EXPECT_EQ(Left(), QStringLiteral("N/A"));
  EXPECT_EQ(Right(), QStringLiteral("N/A"));
  EXPECT_TRUE(Child<QCheckBox>("cbcMode")->isChecked());
  EXPECT_TRUE(Child<QLineEdit>("resultField")->isReadOnly());
  EXPECT_EQ(Child<QPushButton>("encryptButton")->toolTip(),
            QStringLiteral("Encrypts data with DES or TDES algorithm."));
  EXPECT_EQ(Child<QPushButton>("decryptButton")->toolTip(),
            QStringLiteral("Decrypts data with DES or TDES algorithm."));
  EXPECT_EQ(Child<QCheckBox>("cbcMode")->toolTip(),
            QStringLiteral("Enables or disables the Cypher Block Chaining mode."));
}

// The main window places the tool by its size before it is first shown.
TEST(DesToolWindowSize, IsItsLayoutsBeforeItIsShown) {
  const CDESTool hidden(nullptr);
  EXPECT_EQ(hidden.size(), hidden.sizeHint());
}

TEST_F(DesToolWindow, KeyIsFilledUpAndRatedWhenItLosesTheFocus) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"1f1f1f1f0e0e0e0e", "1F1F1F1F0E0E0E0E", "WEAK", "N/A"},
      {"01FE01FE01FE01FE", "01FE01FE01FE01FE", "SEMI WEAK", "N/A"},
      {"0123456789ABCDEFFE01FE01FE01FE01", "0123456789ABCDEFFE01FE01FE01FE01", "GOOD", "SEMI WEAK"},
      {"abc", "0000000000000ABC", "GOOD", "N/A"},
      {"01FE01FE01FE01FE01", "0000000000000001FE01FE01FE01FE01", "WEAK", "SEMI WEAK"},
      // At most 32 characters are taken.
      {"0123456789ABCDEF0123456789ABCDEF4567", "0123456789ABCDEF0123456789ABCDEF", "GOOD", "GOOD"},
      // Not hex digits: kept as typed, counted as 0.
      {"zz", "00000000000000ZZ", "WEAK", "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeAndLeave(Key(), QString::fromLatin1(c.typed));
    EXPECT_EQ(Key()->currentText(), QString::fromLatin1(c.shown));
    EXPECT_EQ(Left(), QString::fromLatin1(c.left));
    EXPECT_EQ(Right(), QString::fromLatin1(c.right));
  }
}

TEST_F(DesToolWindow, DataIsFilledUpToWholeBlocksWhenItLosesTheFocus) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "ABC0000000000000"},
      {"", "0000000000000000"},
      {"0123456789ABCDEF01", "0123456789ABCDEF0100000000000000"},
  };
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(typed);
    TypeAndLeave(Data(), QString::fromLatin1(typed));
    EXPECT_EQ(Data()->currentText(), QString::fromLatin1(shown));
  }
}

TEST_F(DesToolWindow, EncryptAndDecryptInBothModes) {
  TypeAndLeave(Key(), QStringLiteral("0123456789ABCDEF"));
  TypeAndLeave(Data(), QStringLiteral("4E6F7720697320744E6F772069732074"));
  auto* cbc = Child<QCheckBox>("cbcMode");
  auto* encrypt = Child<QPushButton>("encryptButton");
  QTest::mouseClick(encrypt, Qt::LeftButton);
  // Equal blocks give different blocks with chaining...
  EXPECT_EQ(Result(), QStringLiteral("3FA40E8A984D48155BBD91BF97AEB8E8"));
  QTest::mouseClick(cbc, Qt::LeftButton);
  ASSERT_FALSE(cbc->isChecked());
  QTest::mouseClick(encrypt, Qt::LeftButton);
  // ...and equal ones without.
  EXPECT_EQ(Result(), QStringLiteral("3FA40E8A984D48153FA40E8A984D4815"));

  // Equal key halves are single DES.
  TypeAndLeave(Key(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  QTest::mouseClick(encrypt, Qt::LeftButton);
  EXPECT_EQ(Result(), QStringLiteral("3FA40E8A984D48153FA40E8A984D4815"));

  QTest::mouseClick(cbc, Qt::LeftButton);
  TypeAndLeave(Key(), QStringLiteral("0123456789ABCDEFFEDCBA9876543210"));
  TypeAndLeave(Data(), QStringLiteral("D80A0D8B2BAE5E4ECA323C95DB511FEA"));
  QTest::mouseClick(Child<QPushButton>("decryptButton"), Qt::LeftButton);
  EXPECT_EQ(Result(), QStringLiteral("4E6F7720697320744E6F772069732074"));
}

TEST_F(DesToolWindow, UsedTextsMoveToTheTopOfTheirLists) {
  auto* encrypt = Child<QPushButton>("encryptButton");
  TypeAndLeave(Key(), QStringLiteral("1111111111111111"));
  QTest::mouseClick(encrypt, Qt::LeftButton);
  TypeAndLeave(Key(), QStringLiteral("7b2e05c9a1d4386f0e5a92c7b13d684e"));
  TypeAndLeave(Data(), QStringLiteral("2222222222222222"));
  QTest::mouseClick(encrypt, Qt::LeftButton);
  // The example key typed again in lower case replaces its entry.
  EXPECT_EQ(Items(Key()), (QStringList{QStringLiteral("7B2E05C9A1D4386F0E5A92C7B13D684E"),
                                       QStringLiteral("1111111111111111")}));
  EXPECT_EQ(Items(Data()), (QStringList{QStringLiteral("2222222222222222"),
                                        QStringLiteral("0000000000000000")}));
  EXPECT_EQ(Key()->currentText(), QStringLiteral("7B2E05C9A1D4386F0E5A92C7B13D684E"));
  EXPECT_EQ(Data()->currentText(), QStringLiteral("2222222222222222"));

  // A typed text that begins like a list entry stays as typed: a key completed from the list
  // would be another key.
  TypeAndLeave(Key(), QStringLiteral("7B2E05C9A1D4386F"));
  EXPECT_EQ(Key()->currentText(), QStringLiteral("7B2E05C9A1D4386F"));
  EXPECT_EQ(Right(), QStringLiteral("N/A"));
  TypeAndLeave(Data(), QStringLiteral("22"));
  EXPECT_EQ(Data()->currentText(), QStringLiteral("2200000000000000"));
}

// Alt+E runs the cipher on what is typed; the texts are filled up first all the same.
TEST_F(DesToolWindow, ButtonAcceleratorFillsTheFieldsFirst) {
  Child<QCheckBox>("cbcMode")->setChecked(false);
  Type(Key(), QStringLiteral("123"));
  Type(Data(), QStringLiteral("abc"));
  QTest::keyClick(Data()->lineEdit(), Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Result().isEmpty(); }));
  EXPECT_EQ(Key()->currentText(), QStringLiteral("0000000000000123"));
  EXPECT_EQ(Data()->currentText(), QStringLiteral("ABC0000000000000"));
  EXPECT_EQ(Left(), QStringLiteral("GOOD"));
  EXPECT_EQ(Result(), QStringLiteral("D650BF5863144C16"));
}

}  // namespace

// The hex input field as the user meets it: keys typed into the edit box and into the editable
// combo box, text pasted or set by the program, and the padding when the field is left.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"

namespace {

enum class Field { kEdit, kCombo };

void PrintTo(Field field, std::ostream* os) { *os << (field == Field::kEdit ? "edit" : "combo"); }

// The field under test and the line edit the user types into.
struct FieldUnderTest {
  std::unique_ptr<QWidget> widget;
  QLineEdit* edit = nullptr;
};

FieldUnderTest Make(Field kind, int maxLength, int padWidth) {
  FieldUnderTest field;
  if (kind == Field::kEdit) {
    auto* edit = new HexLineEdit(maxLength, padWidth);
    field.widget.reset(edit);
    field.edit = edit;
  } else {
    auto* combo = new HexComboBox(maxLength, padWidth);
    field.widget.reset(combo);
    field.edit = combo->lineEdit();
  }
  return field;
}

struct TypingCase {
  const char* name;
  int maxLength;
  const char* start;  // set as the program would
  int caret;
  const char* typed;  // one key per character
  bool pasted;        // all at once instead
  const char* text;
  int expectedCaret;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

// Edits as the user makes them. A paste longer than the room left is cut before it is
// filtered, as the edit box's own limit works.
const TypingCase kTyping[] = {
    {"GBeforeADigit", 2, "", 0, "g1", false, "1", 1},
    {"LowerCaseBecomesUpper", 2, "", 0, "ab", false, "AB", 2},
    {"RejectedKeyLeavesCaretInPlace", 2, "12", 1, "x", false, "12", 1},
    {"RejectedKeyAtTheStart", 2, "1", 0, "z", false, "1", 0},
    {"TypingStopsAtTheMaximumLength", 2, "", 0, "f0a", false, "F0", 2},
    {"PasteDropsEverySeparator", 8, "", 0, "a-b c", true, "ABC", 3},
    {"PasteInsideMovesTheCaretBack", 8, "12", 1, " f:", true, "1F2", 2},
    {"PasteOfNothingUseful", 2, "7", 1, "?", true, "7", 1},
    {"PasteCutToTheRoomLeft", 2, "", 0, "a-b", true, "A", 1},
};

class HexFieldTyping : public ::testing::TestWithParam<std::tuple<Field, TypingCase>> {};

TEST_P(HexFieldTyping, KeepsUpperCaseHexDigitsAndMovesTheCaretBack) {
  const auto& [kind, c] = GetParam();
  FieldUnderTest field = Make(kind, c.maxLength, 0);
  field.edit->setText(QString::fromLatin1(c.start));
  field.edit->setCursorPosition(c.caret);
  QSignalSpy edited(field.edit, &QLineEdit::textEdited);

  if (c.pasted) {
    field.edit->insert(QString::fromLatin1(c.typed));
  } else {
    QTest::keyClicks(field.edit, QString::fromLatin1(c.typed));
  }

  EXPECT_EQ(field.edit->text().toStdString(), c.text);
  EXPECT_EQ(field.edit->cursorPosition(), c.expectedCaret);
  // Whoever listens to the user's edits never sees a character the field does not keep.
  for (const QList<QVariant>& signal : edited) {
    const QString text = signal.at(0).toString();
    for (const QChar ch : text) {
      EXPECT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F'))
          << "textEdited reported \"" << text.toStdString() << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, HexFieldTyping,
                         ::testing::Combine(::testing::Values(Field::kEdit, Field::kCombo),
                                            ::testing::ValuesIn(kTyping)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Field::kEdit ? "Edit_"
                                                                                      : "Combo_") +
                                  std::get<1>(info.param).name;
                         });

class HexField : public ::testing::TestWithParam<Field> {};

TEST_P(HexField, TextsSetByTheProgramAreFilteredToo) {
  FieldUnderTest field = Make(GetParam(), 8, 0);
  field.edit->setText(QStringLiteral("1g:a\u00C4b"));
  EXPECT_EQ(field.edit->text(), QStringLiteral("1AB"));
}

TEST_P(HexField, LeavingPadsToTheWidthAsAnEdit) {
  FieldUnderTest field = Make(GetParam(), 4, 4);
  field.edit->setText(QStringLiteral("5"));
  QSignalSpy edited(field.edit, &QLineEdit::textEdited);

  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field.widget.get(), &leave);

  EXPECT_EQ(field.edit->text(), QStringLiteral("0005"));
  if (GetParam() == Field::kEdit) {
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("0005"));
  }
}

TEST_P(HexField, MenuOverTheFieldIsNoLeaving) {
  FieldUnderTest field = Make(GetParam(), 2, 2);
  field.edit->setText(QStringLiteral("5"));

  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(field.widget.get(), &popup);

  EXPECT_EQ(field.edit->text(), QStringLiteral("5"));
}

TEST_P(HexField, WithoutPadWidthLeavingChangesNothing) {
  FieldUnderTest field = Make(GetParam(), 2, 0);
  field.edit->setText(QStringLiteral("5"));

  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field.widget.get(), &leave);

  EXPECT_EQ(field.edit->text(), QStringLiteral("5"));
}

INSTANTIATE_TEST_SUITE_P(Fields, HexField, ::testing::Values(Field::kEdit, Field::kCombo),
                         [](const auto& info) {
                           return info.param == Field::kEdit ? "Edit" : "Combo";
                         });

TEST(HexComboBoxTest, ReportsTypingAndPaddingThroughItsOwnSignal) {
  HexComboBox combo(2, 2);
  QSignalSpy edited(&combo, &HexComboBox::textEdited);
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("x7"));
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&combo, &leave);

  ASSERT_GE(edited.count(), 2);
  EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("07"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("07"));
}

// The extended user interface: the down-arrow key opens the list instead of stepping through
// it, and F4 does nothing.
TEST(HexComboBoxTest, ExtendedUiOpensTheListWithTheDownArrow) {
  HexComboBox combo(12, 0);
  combo.addItems({QStringLiteral("5D2E91C7A03F"), QStringLiteral("8B47E0D2196C")});
  combo.SetExtendedUi(true);
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));

  QTest::keyClick(&combo, Qt::Key_F4);
  EXPECT_FALSE(combo.view()->isVisible());
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_TRUE(QTest::qWaitFor([&] { return combo.view()->isVisible(); }, 2000));
  EXPECT_EQ(combo.currentIndex(), 0) << "the list opened; the entry did not change";
  combo.hidePopup();
}

// A whole text the field takes as it stands survives being set; typed key by key it does not.
TEST(HexComboBoxTest, VerbatimTextStandsWhenSetButNotWhenTyped) {
  HexComboBox combo(12, 0);
  combo.SetVerbatimTexts({QStringLiteral("<CR>")});
  combo.setEditText(QStringLiteral("<CR>"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("<CR>"));
  combo.setEditText(QString());
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("<CR>"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("C"));
}

// Typing the start of a list item leaves what was typed: "A" in the key type box is key type 0A
// once padded, not the list's AA.
TEST(HexComboBoxTest, TypedTextIsNotCompletedFromTheList) {
  HexComboBox combo(2, 2);
  combo.addItems({QStringLiteral("AA"), QStringLiteral("BB")});
  combo.setEditText(QString());
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("A"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("A"));
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&combo, &leave);
  EXPECT_EQ(combo.currentText(), QStringLiteral("0A"));
}

}  // namespace

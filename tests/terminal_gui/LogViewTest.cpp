// The log view follows the log document: coloured runs, paragraphs, clearing, a view made
// late, staying at the end, and saving the document from the context menu's action.
#include "terminal/views/LogView.h"
#include "tests/support/ModalDialogAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <fstream>
#include <iterator>

namespace {

// The colour of the character at `position` of the view's text.
QColor ColourAt(LogView& view, int position) {
  // A cursor's charFormat is the format of the character just before the cursor, so the cursor is
  // placed one past `position` to read the character at `position` itself.
  QTextCursor cursor(view.document());
  cursor.setPosition(position + 1);
  return cursor.charFormat().foreground().color();
}

TEST(LogViewTest, ShowsTheRunsInTheirColoursParagraphByParagraph) {
  tw::LogDocument log;
  LogView view(log);
  log.SetPendingRemark("(note)");
  log.AppendLog("04A1\r\nB2", tw::kLogBlack);
  log.AppendLog("(1.25 ms)", tw::kLogBlue);
  log.AppendLog("bad", 17);  // unknown colours show black

  EXPECT_EQ(view.toPlainText().toStdString(), log.PlainText());
  // Each AppendLog ends a paragraph, and the "\r\n" inside the first entry splits it into two. The
  // pending remark is put in front of the next entry. Four lines plus the empty block after the
  // last newline make the five blocks checked next.
  EXPECT_EQ(view.toPlainText(), QStringLiteral("(note)04A1\nB2\n(1.25 ms)\nbad\n"));
  EXPECT_EQ(view.document()->blockCount(), 5);
  // Positions in "(note)04A1\nB2\n(1.25 ms)\nbad\n": 0 is the remark's "(", 6 the "0" of 04A1, 11
  // the "B" of B2, 14 the "(" of the time and 24 the "b" of bad.
  EXPECT_EQ(ColourAt(view, 0), LogView::ColourOf(tw::kLogGreen));
  EXPECT_EQ(ColourAt(view, 6), QColor(0, 0, 0));
  EXPECT_EQ(ColourAt(view, 11), QColor(0, 0, 0)) << "the second paragraph keeps the colour";
  EXPECT_EQ(ColourAt(view, 14), QColor(0, 0, 255));
  EXPECT_EQ(ColourAt(view, 24), QColor(0, 0, 0));

  // Clearing the document empties the view, and the next entry starts again at position 0 with its
  // own colour.
  log.ClearLog();
  EXPECT_TRUE(view.toPlainText().isEmpty());
  log.AppendLog("again", tw::kLogRed);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("again\n"));
  EXPECT_EQ(ColourAt(view, 0), QColor(255, 0, 0));
}

TEST(LogViewTest, ViewMadeLateShowsWhatIsThereAndFollowsFromThen) {
  tw::LogDocument log;
  log.AppendLog("first", tw::kLogGrey);
  {
    LogView early(log);
    // A view built after entries exist shows them at once, without waiting for a later append.
    EXPECT_EQ(early.toPlainText(), QStringLiteral("first\n"));
  }
  // The first view has let go of the document.
  log.AppendLog("second", tw::kLogNavy);
  LogView late(log);
  // These two bytes are not valid UTF-8; the expected text shows each byte as one character.
  log.AppendLog(std::string("\xE4\xFC", 2), tw::kLogBlack);
  EXPECT_EQ(late.toPlainText(), QString::fromUtf8("first\nsecond\n\u00E4\u00FC\n"));
  // Position 6 is the "s" of "second", the first entry appended while no view was attached; it
  // still keeps its navy colour.
  EXPECT_EQ(ColourAt(late, 6), QColor(0, 0, 128));
}

TEST(LogViewTest, StaysAtTheEndAsTheLogGrows) {
  tw::LogDocument log;
  LogView view(log);
  view.resize(300, 120);
  view.show();
  // 300 entries give 301 blocks, counting the empty block after the final newline. The wait is
  // needed because a visible view adds entries at the next frame, not on each append.
  for (int i = 0; i < 300; ++i) log.AppendLog("line " + std::to_string(i), tw::kLogBlack);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.document()->blockCount() == 301; }));
  // Lets the scroll bar take in the new document height before its value is compared with its
  // maximum.
  QCoreApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The caret sits after the last newline, in the empty final block, so the text of its block is
  // empty.
  EXPECT_EQ(view.textCursor().block().text(), QString()) << "the caret sits on the last line";
}

// On the screen, entries that come faster than the screen's frames are shown together at the
// next frame: one layout and repaint per frame, none lost, in order; a clear drops what waits.
TEST(LogViewTest, VisibleViewShowsTheEntriesOfAFrameTogether) {
  tw::LogDocument log;
  LogView view(log);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  log.AppendLog("first", tw::kLogBlack);
  log.AppendLog("second", tw::kLogRed);
  // Right after the appends the runs only wait for the frame, so the shown view still has no text.
  EXPECT_TRUE(view.toPlainText().isEmpty()) << "nothing is laid out before the frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.toPlainText().isEmpty(); }));
  EXPECT_EQ(view.toPlainText(), QStringLiteral("first\nsecond\n"));
  EXPECT_EQ(ColourAt(view, 6), QColor(255, 0, 0));

  // "dropped" waits for the frame and is then cleared, so it never reaches the view;
  // ShowPendingRuns flushes at once what still waits, which is only "after".
  log.AppendLog("dropped", tw::kLogBlack);
  log.ClearLog();
  log.AppendLog("after", tw::kLogBlue);
  view.ShowPendingRuns();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("after\n"));
  EXPECT_EQ(view.toPlainText().toStdString(), log.PlainText());
}

// The text holds "{", "}" and "\\", which RTF treats as special. The file is read in binary mode
// so that line ends are compared unchanged with log.Rtf() byte for byte.
TEST(LogViewTest, SaveAsRtfWritesTheDocument) {
  tw::LogDocument log;
  LogView view(log);
  log.AppendLog("{brace}\\", tw::kLogRed);
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("log.rtf"));
  ASSERT_TRUE(view.SaveRtf(file));
  std::ifstream in(file.toStdString(), std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(saved, log.Rtf());
  // A path into a subfolder that does not exist cannot be written, and SaveRtf reports this by
  // returning false.
  EXPECT_FALSE(view.SaveRtf(folder.filePath(QStringLiteral("missing/log.rtf"))));
}

TEST(LogViewTest, ContextMenuOffersSavingAsRtf) {
  tw::LogDocument log;
  LogView view(log);
  view.show();
  QStringList offered;
  // Sending the context menu event blocks in the menu's own event loop, so this timer, set up
  // first, fires while the menu is open. It records the actions offered and closes the menu, which
  // lets sendEvent return.
  QTimer::singleShot(50, [&offered] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) offered << action->text();
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(view.viewport(), &event);
  // The caption ends with the single ellipsis character U+2026, not three dots.
  EXPECT_TRUE(offered.contains(QString::fromUtf8("Save log as RTF\u2026"))) << offered.join(", ").toStdString();
}

// The save dialog proposes the ".rtf" suffix: a name typed without it is saved with it.
TEST(LogViewTest, SavingAsRtfProposesTheRtfSuffix) {
  tw::LogDocument log;
  log.AppendLog("saved line", 0);
  LogView view(log);
  view.show();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString suffix;
  // AnswerDialog handles the next QFileDialog that opens. It notes the default suffix, points the
  // dialog at the temporary folder and types "session" into the file name field, found by its
  // object name. It then accepts. An ASSERT failing in here leaves only the lambda.
  auto seen = tw::testing::AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
    suffix = dialog->defaultSuffix();
    dialog->setDirectory(folder.path());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("session"));
    static_cast<QDialog*>(dialog)->accept();
  });
  // As in the test above, the timer works inside the menu's loop: it finds the save action by its
  // object name, closes the menu and only then triggers the action, which opens the file dialog
  // handled above.
  QTimer::singleShot(50, [] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      QAction* save = menu->findChild<QAction*>(QStringLiteral("saveRtfAction"));
      menu->close();
      if (save != nullptr) save->trigger();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(view.viewport(), &event);
  // `seen` turns true once the dialog handler has run, so the checks below wait until the save has
  // happened.
  ASSERT_TRUE(tw::testing::WaitFor([&seen] { return *seen; }));
  EXPECT_EQ(suffix.toStdString(), "rtf");
  // The name was typed without a suffix, so finding the text in "session.rtf" shows that the
  // dialog's "rtf" suffix was added; on failure the folder's listing is printed.
  std::ifstream saved(folder.filePath(QStringLiteral("session.rtf")).toStdString());
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("saved line"), std::string::npos) << QDir(folder.path()).entryList().join(", ").toStdString();
}

}  // namespace

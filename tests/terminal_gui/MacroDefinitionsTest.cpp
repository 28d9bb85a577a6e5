// The macro definitions dialog as a user works it: the tree it starts with, the buttons and
// their messages, checks while typing, the system command picker, renaming in place, moving a
// macro by dropping it on another folder.
#include "terminal/views/CMacroDefinitions.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "terminal/MacroEditRules.h"
#include "terminal/MacroStore.h"
#include "tests/support/ModalDialogAnswer.h"

namespace {

using tw::testing::MessageBoxAnswers;
using tw::testing::WaitFor;
using Lines = std::vector<std::string>;

// Each test builds the dialog itself through Make. The helpers find widgets by object name and
// read the tree and command list back as text, so the checks compare plain string lists.
class MacroDefinitionsTest : public ::testing::Test {
 protected:
  void Make(const tw::MacroTable& table) {
    // Assigning a new unique_ptr destroys any dialog made earlier in the same test.
    dialog_ = std::make_unique<CMacroDefinitions>(table);
    dialog_->show();
  }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = dialog_->findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void; a missing widget is reported by its name and nullptr is returned.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QToolButton* Button(const char* name) const { return Find<QToolButton>(name); }
  QTreeWidget* Tree() const { return Find<QTreeWidget>("macroTree"); }
  QListWidget* Commands() const { return Find<QListWidget>("commandList"); }

  // The text is typed key by key instead of set with setText, so the dialog's checks while typing
  // run as they would for a user.
  void TypeName(const QString& text) {
    QLineEdit* edit = Find<QLineEdit>("nameEdit");
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void TypeCommand(const QString& text) {
    QLineEdit* edit = Find<QLineEdit>("commandEdit");
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
  void Select(QTreeWidgetItem* item) {
    // An ASSERT here only leaves this helper; the calling test then goes on with the next step.
    ASSERT_NE(item, nullptr);
    Tree()->setCurrentItem(item);
  }

  // Folders are the top-level items and macros their children, written with two leading spaces.
  // Each folder is followed by its macros in tree order, so one list checks both grouping and
  // sorting.
  QStringList TreeLines() const {
    QStringList lines;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* folder = Tree()->topLevelItem(i);
      lines << folder->text(0);
      for (int j = 0; j < folder->childCount(); ++j) lines << "  " + folder->child(j)->text(0);
    }
    return lines;
  }
  QStringList CommandLines() const {
    QStringList lines;
    for (int i = 0; i < Commands()->count(); ++i) lines << Commands()->item(i)->text();
    return lines;
  }

  std::unique_ptr<CMacroDefinitions> dialog_;
};

TEST_F(MacroDefinitionsTest, StartsWithFoldersSortedAndTheFirstSelected) {
  // Table keys are "Folder:Name". A key without a colon, "Reset", is shown under the folder
  // "Other". The expected order puts "alpha" before "Other", so folders are sorted without regard
  // to case; inside Tests, "Empty" comes before "Read".
  Make({{"Tests:Read", {"select", "read block:04"}}, {"Tests:Empty", {}}, {"Reset", {"x"}}, {"alpha:Go", {"v"}}});
  EXPECT_EQ(TreeLines(), (QStringList{"alpha", "  Go", "Other", "  Reset", "Tests", "  Empty", "  Read"}));
  // At the start the first folder is current, and a folder has no commands, so adding a command is
  // refused while adding a folder is allowed.
  EXPECT_EQ(Tree()->currentItem(), dialog_->FolderItem("alpha"));
  EXPECT_TRUE(CommandLines().isEmpty()) << "a folder has no commands";
  EXPECT_TRUE(Button("addFolderButton")->isEnabled());
  EXPECT_FALSE(Button("addCommandButton")->isEnabled());

  Select(dialog_->MacroItem("Tests:Read"));
  // Selecting a macro lists its commands and makes row 0 current. That is why Up is disabled and
  // Down enabled, and why a new folder cannot be added while a macro is selected.
  EXPECT_EQ(CommandLines(), (QStringList{"select", "read block:04"}));
  EXPECT_EQ(Commands()->currentRow(), 0);
  EXPECT_FALSE(Button("addFolderButton")->isEnabled());
  EXPECT_TRUE(Button("deleteMacroButton")->isEnabled());
  EXPECT_FALSE(Button("upButton")->isEnabled());
  EXPECT_TRUE(Button("downButton")->isEnabled());
  EXPECT_EQ(Button("addMacroButton")->toolTip(), QStringLiteral("Adds a macro."));
  EXPECT_EQ(Find<QComboBox>("systemCommandPicker")->toolTip(), QStringLiteral("Selects a system command."));

  // OK hands back the macro saved without a folder in "Other".
  EXPECT_EQ(dialog_->Table().count("Other:Reset"), 1u);
  // Table() hands back keys in "Folder:Name" form, so the folderless macro comes back with
  // "Other:" in front of its name.
  EXPECT_EQ(dialog_->Table().count("Reset"), 0u);
}

TEST_F(MacroDefinitionsTest, ButtonsBuildAMacroAndReportWhatTheyRefuse) {
  Make({{"Tests:Read", {"select"}}});
  // MessageBoxAnswers records the message boxes instead of showing them, so the refusals can be
  // read back at the end in the order shown.
  MessageBoxAnswers messages;

  // "tests" only differs from the existing "Tests" in case and is refused with kFolderExists.
  // "Work" is added and becomes the selected folder that "Go" goes into.
  TypeName("tests");
  Click("addFolderButton");
  TypeName("Work");
  Click("addFolderButton");
  TypeName("Go");
  Click("addMacroButton");  // into the selected folder, "Work"
  EXPECT_EQ(TreeLines(), (QStringList{"Tests", "  Read", "Work", "  Go"}));
  EXPECT_EQ(Tree()->currentItem(), dialog_->MacroItem("Work:Go"));
  Click("addMacroButton");  // same name again
  TypeCommand("select");
  Click("addCommandButton");
  TypeCommand("::sleep 10");
  Click("addCommandButton");
  TypeCommand("v");
  Click("addCommandButton");
  // Each added command is appended at the end and becomes current, so after three commands the
  // current row is 2.
  EXPECT_EQ(CommandLines(), (QStringList{"select", "::sleep 10", "v"}));
  EXPECT_EQ(Commands()->currentRow(), 2);

  // Up swaps the current command with the one above it, "::sleep 10" and "v" here, and the current
  // row follows the moved command from 2 to 1.
  Click("upButton");
  EXPECT_EQ(CommandLines(), (QStringList{"select", "v", "::sleep 10"}));
  EXPECT_EQ(Commands()->currentRow(), 1);
  TypeCommand("version");
  // Modify replaces the current command at row 1, "v", with the typed "version", giving select,
  // version, ::sleep 10. Deleting row 0 then leaves version, ::sleep 10.
  Click("modifyCommandButton");
  Commands()->setCurrentRow(0);
  Click("deleteCommandButton");
  EXPECT_EQ(CommandLines(), (QStringList{"version", "::sleep 10"}));
  EXPECT_EQ(Commands()->currentRow(), 0) << "the command now at the same row";
  EXPECT_EQ(dialog_->Table().at("Work:Go"), (Lines{"version", "::sleep 10"}));

  // An empty new name is refused with kNewMacroNameEmpty, and "Run" then renames Work:Go to
  // Work:Run.
  TypeName("");
  Click("modifyMacroButton");
  TypeName("Run");
  Click("modifyMacroButton");
  EXPECT_EQ(dialog_->Table().count("Work:Run"), 1u);

  std::vector<std::string> texts;
  // Every refusal in this test is a Critical box titled "Error"; the three texts appear in the
  // order the refusals happened.
  for (const auto& m : messages.shown) {
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.icon, QMessageBox::Critical);
    texts.push_back(m.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{std::string(tw::kFolderExists), std::string(tw::kMacroExists),
                                             std::string(tw::kNewMacroNameEmpty)}));
}

TEST_F(MacroDefinitionsTest, DeletingTheLastCommandAndFoldersAsTheUserConfirms) {
  Make({{"Tests:Read", {"select"}}, {"Other:Go", {"v"}}});
  // Questions are answered with No until Answer changes the reply below.
  MessageBoxAnswers messages(QMessageBox::No);
  Select(dialog_->MacroItem("Tests:Read"));
  // Deleting a macro's only command keeps the macro with an empty list, and with no command left
  // the delete button is disabled.
  Click("deleteCommandButton");
  EXPECT_EQ(dialog_->Table().at("Tests:Read"), Lines{});
  EXPECT_FALSE(Button("deleteCommandButton")->isEnabled());

  Select(dialog_->FolderItem("Tests"));
  // Deleting a folder first asks a question. No leaves the folder and its macro. After
  // Answer(Yes), the folder goes and so do its macros.
  Click("deleteFolderButton");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, tw::kDeleteFolderTitle);
  EXPECT_EQ(messages.shown[0].text, tw::kDeleteFolderQuestion);
  EXPECT_EQ(messages.shown[0].icon, QMessageBox::Question);
  EXPECT_EQ(dialog_->Table().count("Tests:Read"), 1u) << "No keeps the folder";

  messages.Answer(QMessageBox::Yes);
  Click("deleteFolderButton");
  EXPECT_EQ(dialog_->Table().count("Tests:Read"), 0u);
  EXPECT_EQ(TreeLines(), (QStringList{"Other", "  Go"}));
}

TEST_F(MacroDefinitionsTest, TypingRefusesDelimitersAndCountsTheCommand) {
  Make({});
  MessageBoxAnswers messages;
  // ":" is refused in a name and '"' in a command. The refused character is dropped, the rest of
  // the text stays, and each refusal shows one "Input Error" box, two in all here.
  TypeName("a:b");
  EXPECT_EQ(Find<QLineEdit>("nameEdit")->text(), QStringLiteral("ab"));
  TypeCommand("rb\"04");
  EXPECT_EQ(Find<QLineEdit>("commandEdit")->text(), QStringLiteral("rb04"));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].title, "Input Error");
  EXPECT_EQ(messages.shown[0].text, tw::kNameCharactersRefused);
  EXPECT_EQ(messages.shown[1].text, tw::kCommandCharactersRefused);

  TypeCommand("(x)read block:041");
  // "(x)" counts as a remark. The data "041" is three hex digits, which the label counts as 1.5
  // bytes.
  EXPECT_EQ(Find<QLabel>("commandLabel")->text(), QStringLiteral("(Remark)Command:Data(9:1.5)"));

  QComboBox* picker = Find<QComboBox>("systemCommandPicker");
  ASSERT_EQ(picker->count(), 4);
  picker->setCurrentIndex(3);
  // setCurrentIndex alone does not emit activated, which Qt only sends for user choices, so the
  // signal is emitted here by hand to run the picker's handler.
  emit picker->activated(3);
  EXPECT_EQ(Find<QLineEdit>("commandEdit")->text(), QStringLiteral("::sleep1"));
  EXPECT_EQ(Find<QLabel>("commandLabel")->text(), QStringLiteral("(Remark)Command:Data(8:0)"));
}

TEST_F(MacroDefinitionsTest, RenamingInPlaceMovesTheKeysAndRefusesDuplicates) {
  Make({{"Tests:Read", {"select"}}, {"Tests:Write", {"wb"}}, {"Other:Go", {"v"}}});
  MessageBoxAnswers messages;
  // Changing the item text acts like an edit in place. The dialog handles it after the change, so
  // the new key is awaited rather than checked at once.
  dialog_->MacroItem("Tests:Read")->setText(0, QStringLiteral("Check"));
  ASSERT_TRUE(WaitFor([&] { return dialog_->MacroItem("Tests:Check") != nullptr; }));
  EXPECT_EQ(TreeLines(), (QStringList{"Other", "  Go", "Tests", "  Check", "  Write"}));
  EXPECT_EQ(dialog_->Table().at("Tests:Check"), Lines{"select"});

  // Write already exists in Tests, so the rename is refused with kMacroExists and the item goes
  // back to Check.
  dialog_->MacroItem("Tests:Check")->setText(0, QStringLiteral("Write"));
  ASSERT_TRUE(WaitFor([&] { return messages.shown.size() == 1; }));
  EXPECT_EQ(messages.shown[0].text, tw::kMacroExists);
  EXPECT_TRUE(WaitFor([&] { return TreeLines() == QStringList{"Other", "  Go", "Tests", "  Check", "  Write"}; }));
  EXPECT_EQ(dialog_->Table().count("Tests:Check"), 1u);

  // Renaming a folder changes the keys of all its macros. The tree is sorted again, so Bench now
  // comes before Other.
  dialog_->FolderItem("Tests")->setText(0, QStringLiteral("Bench"));
  EXPECT_TRUE(WaitFor([&] { return TreeLines() == QStringList{"Bench", "  Check", "  Write", "Other", "  Go"}; }));
  EXPECT_EQ(dialog_->Table().at("Bench:Write"), Lines{"wb"});

  Select(dialog_->MacroItem("Bench:Write"));
  // Editing a command's text in the list updates the selected macro's commands in the table.
  Commands()->item(0)->setText(QStringLiteral("wb:01"));
  EXPECT_TRUE(WaitFor([&] { return dialog_->Table().at("Bench:Write") == Lines{"wb:01"}; }));
}

TEST_F(MacroDefinitionsTest, DroppingAMacroMovesItUnlessTheFolderHasOneOfThatName) {
  Make({{"Tests:Read", {"select"}}, {"Work:Read", {"v"}}, {"Work:Go", {"x"}}, {"Empty:Only", {}}});
  // The static_cast assumes the tree named "macroTree" is a MacroTree, whose DropOn acts out a
  // drop of the first item on the second.
  auto* tree = static_cast<MacroTree*>(Tree());

  // Work already has a Read, so the drop is refused and Tests:Read stays; processEvents lets any
  // queued handling run before the check.
  tree->DropOn(dialog_->MacroItem("Tests:Read"), dialog_->FolderItem("Work"));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog_->Table().at("Tests:Read"), Lines{"select"}) << "Work has a Read already";

  // Dropped on a macro, it goes to that macro's folder.
  tree->DropOn(dialog_->MacroItem("Work:Go"), dialog_->MacroItem("Tests:Read"));
  EXPECT_TRUE(WaitFor([&] { return dialog_->Table().count("Tests:Go") == 1; }));
  EXPECT_EQ(dialog_->Table().count("Work:Go"), 0u);
  EXPECT_TRUE(WaitFor([&] { return Tree()->currentItem() == dialog_->MacroItem("Tests:Go"); }));

  // A folder cannot be dragged.
  tree->DropOn(dialog_->FolderItem("Empty"), dialog_->FolderItem("Work"));
  QCoreApplication::processEvents();
  // The folder drop changes nothing: Empty keeps Only, and the earlier move still shows Go under
  // Tests next to Read.
  EXPECT_EQ(TreeLines(), (QStringList{"Empty", "  Only", "Tests", "  Go", "  Read", "Work", "  Read"}));
}

}  // namespace

#include "terminal/MacroStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/MacroEditRules.h"
#include "terminal/MacroFile.h"

namespace tw {
namespace {

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

class MacroStoreTest : public ::testing::Test {
 protected:
  MacroStore store_{MacroTable{
      {"Tests:Read", {"select", "read block:04"}},
      {"Tests:Write", {"write block:04"}},
      {"tests:Lower", {}},
      {"beta:One", {"x"}},
      {"Reset", {"x"}},
  }};

  static void ExpectRefused(const MacroEdit& edit, std::string_view message) {
    EXPECT_FALSE(edit.ok);
    EXPECT_EQ(edit.message, message);
  }
};

TEST_F(MacroStoreTest, FoldersAndMacrosSortedWithoutRegardToCase) {
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Other", "Tests"}));
  EXPECT_EQ(store_.MacroKeys("TESTS"), (Names{"tests:Lower", "Tests:Read", "Tests:Write"}));
  EXPECT_EQ(store_.MacroKeys("Other"), Names{"Other:Reset"});
  EXPECT_EQ(store_.Commands("Other:Reset"), Lines{"x"});
  EXPECT_TRUE(store_.Commands("Nowhere:Nothing").empty());
}

TEST_F(MacroStoreTest, MacroWithoutFolderNeverReplacesOneInOther) {
  const MacroStore store(MacroTable{{"A", {"first"}}, {"Other:A", {"second"}}, {"other:A (2)", {"third"}}});
  EXPECT_EQ(store.Table(), (MacroTable{{"Other:A", {"second"}},
                                       {"other:A (2)", {"third"}},
                                       {"Other:A (3)", {"first"}}}));
  EXPECT_EQ(store.Folders(), Names{"Other"});
}

// Keys may spell one folder in different cases and then share a name: each key counts until
// it is itself gone, whatever happens to the other.
TEST_F(MacroStoreTest, SameNameUnderTwoSpellingsOfAFolder) {
  MacroStore store(MacroTable{{"abc:x", {"1"}}, {"ABC:x", {"2"}}, {"abc:y", {}}});
  EXPECT_EQ(store.Folders(), Names{"ABC"});
  EXPECT_EQ(store.MacroKeys("Abc"), (Names{"ABC:x", "abc:x", "abc:y"}));
  EXPECT_TRUE(store.DeleteMacro("abc:x").ok);
  EXPECT_EQ(store.AddMacro("abc", "x").message, kMacroExists);
  EXPECT_EQ(store.RenameMacro("abc:y", "x").message, kMacroExists);
  EXPECT_TRUE(store.DeleteMacro("ABC:x").ok);
  EXPECT_TRUE(store.RenameMacro("abc:y", "x").ok);
  EXPECT_EQ(store.MacroKeys("abc"), Names{"abc:x"});
  EXPECT_TRUE(store.MoveMacro("abc:x", "ABC").message.empty());
  EXPECT_TRUE(store.AddFolder("Target").ok);
  EXPECT_TRUE(store.MoveMacro("abc:x", "target").ok);
  EXPECT_EQ(store.MacroKeys("TARGET"), Names{"Target:x"});
  EXPECT_TRUE(store.MacroKeys("abc").empty());
  EXPECT_TRUE(store.RenameFolder("target", "Moved").ok);
  EXPECT_EQ(store.Table(), (MacroTable{{"Moved:x", {}}}));
  EXPECT_EQ(store.Folders(), (Names{"ABC", "Moved"}));
}

TEST_F(MacroStoreTest, AddMacro) {
  ExpectRefused(store_.AddMacro("Tests", "Read"), kMacroExists);
  ExpectRefused(store_.AddMacro("Tests", ""), kMacroExists);
  ExpectRefused(store_.AddMacro("Tests", "a:b"), kNameCharactersRefused);
  ExpectRefused(store_.AddMacro("TESTS", "Lower"), kMacroExists);

  const MacroEdit added = store_.AddMacro("TESTS", "New");
  EXPECT_TRUE(added.ok);
  EXPECT_EQ(added.key, "Tests:New");
  EXPECT_TRUE(store_.Contains("Tests:New"));
  EXPECT_TRUE(store_.Commands("Tests:New").empty());

  EXPECT_EQ(store_.AddMacro("", "Loose").key, "Other:Loose");
  EXPECT_EQ(store_.AddMacro("Fresh", "M").key, "Fresh:M");
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Fresh", "Other", "Tests"}));
}

TEST_F(MacroStoreTest, RenameMacroNeverOverwritesAnother) {
  const MacroTable before = store_.Table();
  ExpectRefused(store_.RenameMacro("Tests:Read", "Write"), kMacroExists);
  ExpectRefused(store_.RenameMacro("Tests:Read", "Lower"), kMacroExists);
  ExpectRefused(store_.RenameMacro("Tests:Read", ""), kNewMacroNameEmpty);
  ExpectRefused(store_.RenameMacro("Tests:Read", "[x]"), kNameCharactersRefused);
  ExpectRefused(store_.RenameMacro("Tests:Gone", "New"), kNoMacroSelected);
  ExpectRefused(store_.RenameMacro("", "New"), kNoMacroSelected);
  EXPECT_EQ(store_.Table(), before);

  const MacroEdit renamed = store_.RenameMacro("Tests:Read", "Read all");
  EXPECT_TRUE(renamed.ok);
  EXPECT_EQ(renamed.key, "Tests:Read all");
  EXPECT_FALSE(store_.Contains("Tests:Read"));
  EXPECT_EQ(store_.Commands("Tests:Read all"), (Lines{"select", "read block:04"}));
  EXPECT_TRUE(store_.RenameMacro("Tests:Read all", "Read all").ok);
  EXPECT_TRUE(store_.RenameMacro("Tests:Read all", "read all").ok);
  EXPECT_TRUE(store_.Contains("Tests:read all"));
}

TEST_F(MacroStoreTest, DeleteMacroKeepsItsFolder) {
  ExpectRefused(store_.DeleteMacro("beta:Gone"), kNoMacroSelected);
  EXPECT_TRUE(store_.DeleteMacro("beta:One").ok);
  EXPECT_FALSE(store_.Contains("beta:One"));
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Other", "Tests"}));
}

TEST_F(MacroStoreTest, FoldersWithoutMacrosAreNotSaved) {
  ExpectRefused(store_.AddFolder("tests"), kFolderExists);
  ExpectRefused(store_.AddFolder(""), kFolderExists);
  ExpectRefused(store_.AddFolder("a\"b"), kNameCharactersRefused);
  const MacroTable before = store_.Table();
  EXPECT_TRUE(store_.AddFolder("Empty").ok);
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Empty", "Other", "Tests"}));
  EXPECT_EQ(store_.Table(), before);
}

TEST_F(MacroStoreTest, RenameFolderMovesAllItsMacros) {
  ExpectRefused(store_.RenameFolder("Nowhere", "X"), kNoFolderSelected);
  ExpectRefused(store_.RenameFolder("", "X"), kNoFolderSelected);
  ExpectRefused(store_.RenameFolder("Tests", ""), kNewFolderNameEmpty);
  ExpectRefused(store_.RenameFolder("Tests", "BETA"), kFolderExists);
  ExpectRefused(store_.RenameFolder("Tests", "a]"), kNameCharactersRefused);

  EXPECT_TRUE(store_.RenameFolder("tests", "Checks").ok);
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Checks", "Other"}));
  EXPECT_EQ(store_.MacroKeys("Checks"), (Names{"Checks:Lower", "Checks:Read", "Checks:Write"}));
  EXPECT_EQ(store_.Commands("Checks:Read"), (Lines{"select", "read block:04"}));
  EXPECT_TRUE(store_.MacroKeys("Tests").empty());

  EXPECT_TRUE(store_.RenameFolder("Checks", "CHECKS").ok);
  EXPECT_EQ(store_.Folders(), (Names{"beta", "CHECKS", "Other"}));
}

TEST_F(MacroStoreTest, RenameFolderRefusedWhenTwoMacrosWouldMeet) {
  MacroStore store(MacroTable{{"Tests:A", {"1"}}, {"tests:A", {"2"}}});
  const MacroTable before = store.Table();
  ExpectRefused(store.RenameFolder("Tests", "New"), kFolderExists);
  EXPECT_EQ(store.Table(), before);
}

TEST_F(MacroStoreTest, DeleteFolderRemovesItsMacros) {
  ExpectRefused(store_.DeleteFolder("Nowhere"), kNoFolderSelected);
  EXPECT_TRUE(store_.DeleteFolder("TESTS").ok);
  EXPECT_EQ(store_.Table(), (MacroTable{{"beta:One", {"x"}}, {"Other:Reset", {"x"}}}));
  EXPECT_EQ(store_.Folders(), (Names{"beta", "Other"}));
}

TEST_F(MacroStoreTest, DragMovesAMacroOnlyWhereItsNameIsFree) {
  ASSERT_TRUE(store_.AddMacro("beta", "Read").ok);
  const MacroTable before = store_.Table();
  ExpectRefused(store_.MoveMacro("Tests:Read", "BETA"), "");
  ExpectRefused(store_.MoveMacro("Tests:Read", "tests"), "");
  ExpectRefused(store_.MoveMacro("Tests:Read", "Nowhere"), "");
  ExpectRefused(store_.MoveMacro("Tests:Gone", "beta"), "");
  EXPECT_EQ(store_.Table(), before);

  const MacroEdit moved = store_.MoveMacro("Tests:Write", "beta");
  EXPECT_TRUE(moved.ok);
  EXPECT_EQ(moved.key, "beta:Write");
  EXPECT_EQ(store_.Commands("beta:Write"), Lines{"write block:04"});
  EXPECT_FALSE(store_.Contains("Tests:Write"));
}

TEST_F(MacroStoreTest, CommandEditingAndSelection) {
  const std::string key = "Tests:Read";
  ExpectRefused(store_.AddCommand("", "x"), kNoMacroOrEmptyCommand);
  ExpectRefused(store_.AddCommand(key, ""), kNoMacroOrEmptyCommand);
  ExpectRefused(store_.AddCommand(key, "say \"hi\""), kCommandCharactersRefused);
  EXPECT_EQ(store_.AddCommand(key, "::sleep 5").command, 2);

  ExpectRefused(store_.ModifyCommand("", 0, "x"), kNoMacroSelected);
  ExpectRefused(store_.ModifyCommand(key, 0, ""), kNewCommandEmpty);
  ExpectRefused(store_.ModifyCommand(key, 7, "x"), kNoCommandSelected);
  ExpectRefused(store_.ModifyCommand(key, 0, "[x]"), kCommandCharactersRefused);
  EXPECT_EQ(store_.ModifyCommand(key, 0, "(s)select").command, 0);

  EXPECT_EQ(store_.MoveCommandDown(key, 0).command, 1);
  EXPECT_EQ(store_.MoveCommandDown(key, 2).command, 2);
  EXPECT_EQ(store_.MoveCommandUp(key, 0).command, 0);
  EXPECT_EQ(store_.MoveCommandUp(key, 2).command, 1);
  ExpectRefused(store_.MoveCommandUp("", 1), kNoMacroSelected);
  EXPECT_EQ(store_.Commands(key), (Lines{"read block:04", "::sleep 5", "(s)select"}));

  ExpectRefused(store_.DeleteCommand(key, -1), kNoCommandSelected);
  ExpectRefused(store_.DeleteCommand(key, 3), kNoCommandSelected);
  EXPECT_EQ(store_.DeleteCommand(key, 1).command, 1);
  EXPECT_EQ(store_.DeleteCommand(key, 1).command, 0);
  EXPECT_EQ(store_.DeleteCommand(key, 0).command, -1);
  EXPECT_TRUE(store_.Commands(key).empty());
  EXPECT_TRUE(store_.Contains(key));
}

TEST_F(MacroStoreTest, MacroWhoseLastCommandWasDeletedIsSavedAsKeyAndEmptyLine) {
  MacroStore store(MacroTable{{"Tests:Only", {"select"}}});
  ASSERT_TRUE(store.DeleteCommand("Tests:Only", 0).ok);
  EXPECT_EQ(FormatMacroText(store.Table()), "[Tests:Only]\r\n\r\n");
}

TEST(MacroEditRules, TypingRefusedCharacters) {
  struct Case {
    const char* typed;
    bool name;
    const char* kept;
    bool refused;
  };
  const Case cases[] = {
      {"a:b", true, "ab", true},          {"[Tests]", true, "Tests", true},
      {"say \"hi\"", true, "say hi", true}, {"Read all", true, "Read all", false},
      {"read block:04", false, "read block:04", false},
      {"x[1]\"", false, "x1", true},      {"(r)::msg a:b", false, "(r)::msg a:b", false},
  };
  for (const Case& c : cases) {
    const InputCheck check = c.name ? CheckNameInput(c.typed) : CheckCommandInput(c.typed);
    EXPECT_EQ(check.text, c.kept) << c.typed;
    EXPECT_EQ(check.refused, c.refused) << c.typed;
  }
  EXPECT_EQ(kNameCharactersRefused, R"(":[]"" are not allowed within the folder/macro name!)");
  EXPECT_EQ(kCommandCharactersRefused, R"("[]"" are not allowed within a command!)");
}

TEST(MacroEditRules, ButtonEnabling) {
  struct Case {
    MacroSelection tree;
    int command;
    int count;
    const char* enabled;  // modifyMacro deleteMacro addFolder modifyFolder deleteFolder addCommand
                          // modifyCommand deleteCommand up down
  };
  const Case cases[] = {
      {MacroSelection::Nothing, -1, 0, "0011100000"},
      {MacroSelection::Folder, -1, 0, "0011100000"},
      {MacroSelection::Macro, -1, 0, "1100010000"},
      {MacroSelection::Macro, -1, 3, "1100010000"},
      {MacroSelection::Macro, 0, 1, "1100011100"},
      {MacroSelection::Macro, 0, 3, "1100011101"},
      {MacroSelection::Macro, 1, 3, "1100011111"},
      {MacroSelection::Macro, 2, 3, "1100011110"},
  };
  for (const Case& c : cases) {
    const MacroButtons b = MacroButtonStates(c.tree, c.command, c.count);
    const bool flags[] = {b.modifyMacro, b.deleteMacro, b.addFolder,     b.modifyFolder,  b.deleteFolder,
                          b.addCommand,  b.modifyCommand, b.deleteCommand, b.up,            b.down};
    std::string shown;
    for (bool flag : flags) shown += flag ? '1' : '0';
    EXPECT_EQ(shown, c.enabled) << static_cast<int>(c.tree) << " " << c.command << "/" << c.count;
    EXPECT_TRUE(b.addMacro);
  }
}

}  // namespace
}  // namespace tw

// The defaults table and the user's defaults file that may replace its values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/BuiltInDefaults.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// What the test puts at the defaults path before the table is built: nothing at all, a regular
// file holding the case's content, a directory, or a named pipe.
enum class Made { kNothing, kFile, kDirectory, kFifo };

// One row of the parameterised test; the instantiation's naming lambda turns its name into the
// test's suffix, so each name must be a valid gtest identifier.
struct DefaultsCase {
  const char* name;
  Made made;
  // Written to disk only when made is kFile; the other kinds ignore it.
  std::string content;
  // Values that differ from the built-in ones; every other value stays built in.
  std::map<DefaultId, std::string> changed;
  // One text for each warning expected, found in it; no other warning may come.
  std::vector<std::string> warnings;
};

// Gives each case a fresh, empty folder of its own, so no case can see a file left by another.
class DefaultsFileTest : public ::testing::TestWithParam<DefaultsCase> {
 protected:
  void SetUp() override {
    // For a parameterised test the name has the form "OverridesOnlyWithValidValues/MissingFile";
    // the slash is replaced so the folder name stays a single path component.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // Process ID plus test name keeps runs that share the temp directory apart.
    folder_ = fs::temp_directory_path() / ("tw-defaults-" + std::to_string(::getpid()) + "-" + name);
    // Clears anything left at the same path by an earlier run before the folder is made again.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Removes the folder with whatever the case made in it, the pipe included.
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(DefaultsFileTest, OverridesOnlyWithValidValues) {
  const DefaultsCase& c = GetParam();
  const fs::path path = folder_ / "defaults.ini";
  switch (c.made) {
    case Made::kNothing: break;
    // Binary mode writes the content byte for byte, so "\r\n" endings in the cases reach the file
    // as written.
    case Made::kFile: std::ofstream(path, std::ios::binary) << c.content; break;
    case Made::kDirectory: fs::create_directory(path); break;
    // ASSERT ends the case at once if the pipe cannot be made, instead of testing with an empty
    // path; 0600 gives the owner read and write only.
    case Made::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
  }
  std::vector<std::string> warnings;
  // The table reads the file once, here, and appends one text to warnings for each problem it
  // meets.
  const DefaultsTable table(path.string(), warnings);

  // Every entry is checked: either its changed value or its built-in one. In ValidValuesInAnyCase,
  // "0a1b2c3d" is expected back as "0A1B2C3D", so an accepted value is stored in upper case.
  for (const DefaultEntry& entry : kDefaultEntries) {
    const auto changed = c.changed.find(entry.id);
    EXPECT_EQ(table.Value(entry.id), changed == c.changed.end() ? entry.builtIn : changed->second) << entry.name;
  }
  // ASSERT rather than EXPECT, because the loop below indexes c.warnings with the same i and would
  // read past its end if the counts differed.
  ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    // Each expected text need only appear somewhere in the warning at the same position, so
    // warning order matters but extra wording does not.
    EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
    // A rejected value may be a key: it is never repeated.
    EXPECT_EQ(warnings[i].find("5C3E91G7"), std::string::npos) << warnings[i];
    EXPECT_EQ(warnings[i].find("11223344556"), std::string::npos) << warnings[i];
  }
  // Lists are built from the same values as single lookups, so an override shows in both; the key
  // list has three members, and its first and third are checked against their own IDs.
  const auto keys = table.List(DefaultList::kMifareLoginKeys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], table.Value(DefaultId::kMifareLoginKey1));
  EXPECT_EQ(keys[2], table.Value(DefaultId::kMifareLoginKey3));
  const auto keyManagement = table.List(DefaultList::kKeyManagementLoginKey);
  ASSERT_EQ(keyManagement.size(), 1u);
  EXPECT_EQ(keyManagement[0], table.Value(DefaultId::kKeyManagementLoginKey));
}

// TooLarge writes kDefaultsFileMaxSize + 1 bytes of '#', one byte over the limit, so only the size
// can cause the rejection. In WrongLengthsAreIgnored, 11 digits for a 12-digit key, 10 for an
// 8-digit one, 20 for a 16-or-32 one, and an empty value are each reported by line and change
// nothing. OtherSectionsAreNotRead shows that "[defaults]" is accepted in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultsFileTest,
    ::testing::Values(
        DefaultsCase{"MissingFile", Made::kNothing, "", {}, {}},
        DefaultsCase{"DirectoryInsteadOfFile", Made::kDirectory, "", {}, {"is not a regular file"}},
        DefaultsCase{"FifoInsteadOfFile", Made::kFifo, "", {}, {"is not a regular file"}},
        DefaultsCase{"TooLarge", Made::kFile, std::string(kDefaultsFileMaxSize + 1, '#'), {}, {"too large"}},
        DefaultsCase{"EmptyFile", Made::kFile, "", {}, {}},
        DefaultsCase{"ValidValuesInAnyCase",
                     Made::kFile,
                     "# site keys\r\n[Defaults]\r\n  bootloaderpin = 0a1b2c3d  \r\n; the second key\r\n"
                     "MifareLoginKey2=ffeeddccbbaa\r\nDesToolKey = 0123456789ABCDEF\r\n",
                     {{DefaultId::kBootloaderPin, "0A1B2C3D"},
                      {DefaultId::kMifareLoginKey2, "FFEEDDCCBBAA"},
                      {DefaultId::kDesToolKey, "0123456789ABCDEF"}},
                     {}},
        DefaultsCase{"BadHexIsIgnored", Made::kFile, "BootloaderPin = 5C3E91G7\nWiegandUserKey = 010203040506\n",
                     {{DefaultId::kWiegandUserKey, "010203040506"}}, {"line 1: BootloaderPin needs 8 hexadecimal digits"}},
        DefaultsCase{"WrongLengthsAreIgnored", Made::kFile,
                     "MifareLoginKey1 = 11223344556\nBootloaderPin = 5C3E91A7FF\nDesToolKey = 01234567890123456789\n"
                     "BootloaderPin =\n",
                     {},
                     {"line 1: MifareLoginKey1 needs 12 hexadecimal digits", "line 2: BootloaderPin needs 8",
                      "line 3: DesToolKey needs 16 or 32 hexadecimal digits", "line 4: BootloaderPin needs 8"}},
        DefaultsCase{"UnknownNamesAndLinesWithoutValue", Made::kFile,
                     "MasterKey = 112233445566\nWiegandAdminKey\nWiegandAdminKey = A1A2A3A4A5A6\n",
                     {{DefaultId::kWiegandAdminKey, "A1A2A3A4A5A6"}},
                     {"line 1: unknown name \"MasterKey\"", "line 2: not a \"Name = Value\" line"}},
        DefaultsCase{"OtherSectionsAreNotRead", Made::kFile,
                     "[Keys]\nBootloaderPin = 01020304\n[defaults]\nMifareLoginKey3 = 0A0B0C0D0E0F\n",
                     {{DefaultId::kMifareLoginKey3, "0A0B0C0D0E0F"}}, {"line 1: only a [Defaults] section is read"}},
        DefaultsCase{"LaterLineWins", Made::kFile, "BootloaderPin = 01020304\nBootloaderPin = 0A0B0C0D\n",
                     {{DefaultId::kBootloaderPin, "0A0B0C0D"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The built-in values must pass the same checks a file value has to pass: one of the entry's two
// allowed lengths, and upper-case hexadecimal digits only.
TEST(DefaultsTableTest, BuiltInValuesAreValidByTheirOwnRules) {
  const DefaultsTable table;
  for (const DefaultEntry& entry : kDefaultEntries) {
    const std::string_view value = table.Value(entry.id);
    EXPECT_TRUE(value.size() == entry.digits || value.size() == entry.otherDigits) << entry.name;
    EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string_view::npos) << entry.name;
  }
  // kNone has no value and answers with an empty string.
  EXPECT_EQ(table.Value(DefaultId::kNone), "");
}

// nullopt means the variable is unset; an empty string means it is set but empty, a case the test
// treats differently from unset.
struct PathCase {
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::string path;
};

TEST(DefaultsTableTest, FileIsFoundInTheConfigFolder) {
  // Captures the current environment so it can be put back once the cases have run.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_CONFIG_HOME");
  const auto home = saved("HOME");
  const auto set = [](const char* name, const std::optional<std::string>& value) {
    // An overwrite flag of 1 replaces any existing value; nullopt removes the variable altogether.
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  };
  // An absolute XDG_CONFIG_HOME is used directly; an empty, relative or unset one falls back to
  // HOME/.config; with neither variable set, the path is empty.
  for (const PathCase& c : {PathCase{"/cfg", "/home/u", "/cfg/tagwright/defaults.ini"},
                            PathCase{"", "/home/u", "/home/u/.config/tagwright/defaults.ini"},
                            PathCase{"relative/cfg", "/home/u", "/home/u/.config/tagwright/defaults.ini"},
                            PathCase{std::nullopt, "/home/u", "/home/u/.config/tagwright/defaults.ini"},
                            PathCase{std::nullopt, std::nullopt, ""}}) {
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(DefaultsFilePath(), c.path);
  }
  set("XDG_CONFIG_HOME", xdg);
  set("HOME", home);
}

}  // namespace
}  // namespace tw

// The Key management page's logic: its fields and their adaptation to the key type, the exact
// data of every command in both framings and over PC/SC, and whole sessions against the
// simulated key store on a pseudo-terminal, checked in the store itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pages/common/CommandData.h"
#include "pages/keymanagement/KeyManagementLogic.h"
#include "session/SettingsSections.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using Logic = KeyManagementLogic;
using Bytes = std::vector<std::uint8_t>;
using Fields = std::vector<std::pair<std::string, std::string>>;

// This is the LoginKey text the page starts with. It appears in the stored defaults and is what
// leaving an untouched LoginKey field keeps.
constexpr std::string_view kPreset = "7B2E05C9A1D4386F0E5A92C7B13D684E";
const Bytes kPresetBytes{0x7B, 0x2E, 0x05, 0xC9, 0xA1, 0xD4, 0x38, 0x6F,
                         0x0E, 0x5A, 0x92, 0xC7, 0xB1, 0x3D, 0x68, 0x4E};

// Each field is set and then left, as a user would, so any filling done on leaving applies. An
// ASSERT failing here ends only Set, not the calling test.
void Set(Logic& page, const Fields& fields) {
  for (const auto& [key, text] : fields) {
    ASSERT_TRUE(page.SetField(key, text)) << key;
    page.LeaveField(key);
  }
}

struct Adaptation {
  std::string name;
  Fields before;
  std::string keyType;
  std::string key;
  std::string user;
  bool halfEnabled;
  std::string layout;
};

// KeyType accepts a name or a list index ("2", "0"). Mifare cuts the key to 12 digits with 20 user
// digits. DESFire pads the key to 32 digits and the user data to 20 on the left. my-d S keeps the
// last 12 user digits and is the only type that enables mydKeyType.
TEST(KeyManagementFields, ChoosingAKeyTypeAdaptsTheKeyData) {
  const std::vector<Adaptation> cases{
      {"Mifare cuts the key to its first 12 digits",
       {{"KeyData", "0123456789ABCDEF0123456789ABCDEF"}}, "Mifare", "0123456789AB", "00000000000000000000",
       false, "User Data: UserPart(10)"},
      {"DESFire fills key and user data on the left",
       {{"KeyType", "2"}, {"KeyData", "ABC"}, {"UserData", "12"}}, "DESFire",
       "00000000000000000000000000000ABC", "00000000000000000012", false, "User Data: Option(1) + UserPart(9)"},
      {"my-d S keeps the last 12 user digits",
       {{"KeyType", "DESFire"}, {"UserData", "0102030405060708090A"}}, "0", "00000000000000000000000000000000",
       "05060708090A", true, "User Data: UserPart(1) + ProjectID(3) + SectorID(1) + KeyType(1)"},
  };
  for (const Adaptation& c : cases) {
    testing::FakeConnection connection;
    testing::FakePageContext context(connection);
    Logic page(context);
    Set(page, c.before);
    ASSERT_TRUE(page.SetField("KeyType", c.keyType)) << c.name;
    EXPECT_EQ(page.Field("KeyData"), c.key) << c.name;
    EXPECT_EQ(page.Field("UserData"), c.user) << c.name;
    EXPECT_EQ(page.FieldEnabled("mydKeyType"), c.halfEnabled) << c.name;
    EXPECT_EQ(page.UserDataLayout(), c.layout) << c.name;
  }
}

// Leaving a field upper-cases it and pads it on the left to its length. "abc" becomes 16 digits
// ending ABC, and 17 digits grow to 32. For index fields non-hex characters drop out ("x1z" gives
// 01), and empty gives 00.
TEST(KeyManagementFields, LeavingAFieldFillsItUp) {
  struct Case {
    Fields set;
    std::string key;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{}, "LoginKey", std::string(kPreset)},
      {{{"LoginKey", "abc"}}, "LoginKey", "0000000000000ABC"},
      {{{"LoginKey", "11223344556677889"}}, "LoginKey", "00000000000000011223344556677889"},
      {{{"KeyData", "1"}}, "KeyData", "0000000000000001"},
      {{{"KeyType", "Mifare"}, {"KeyData", "1"}}, "KeyData", "000000000001"},
      {{{"KeyType", "Mifare"}, {"KeyData", "0123456789ABCDEF"}}, "KeyData", "0123456789AB"},
      {{{"UserData", "5"}}, "UserData", "000000000005"},
      {{{"KeyType", "DESFire"}, {"UserData", "5"}}, "UserData", "00000000000000000005"},
      {{{"LoginKeyIndex", "7"}}, "LoginKeyIndex", "07"},
      {{{"ChangeKeyTypeIndex", "x1z"}}, "ChangeKeyTypeIndex", "01"},
      {{{"AccessRightsIndex", ""}}, "AccessRightsIndex", "00"},
      {{{"AccessRightsData", "12"}}, "AccessRightsData", "0012"},
  };
  for (const Case& c : cases) {
    testing::FakeConnection connection;
    testing::FakePageContext context(connection);
    Logic page(context);
    Set(page, c.set);
    EXPECT_EQ(page.Field(c.key), c.expected) << c.key;
  }
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  Logic page(context);
  // KeyType index 3 is out of range and mydKeyType takes only A or B. Lower-case "b" is stored as
  // list index "1".
  EXPECT_FALSE(page.SetField("KeyType", "3"));
  EXPECT_FALSE(page.SetField("mydKeyType", "C"));
  EXPECT_TRUE(page.SetField("mydKeyType", "b"));
  EXPECT_EQ(page.Field("mydKeyType"), "1");
}

// Lists are stored by their index. Loading is verbatim: KeyData "0123" stays unpadded, and Store
// writes the loaded section back unchanged.
TEST(KeyManagementSettings, TheSectionKeepsItsOrderAndRestoresEveryField) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  Logic page(context);
  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(page));
  const std::string defaults =
      "[KeyManagement]\r\nLoginKeyType = 0\r\nKeyType = 0\r\nLoginKeyIndex = 00\r\nLoginKey = " + std::string(kPreset) +
      "\r\nKeyData = 00000000000000000000000000000000\r\nUserData = 000000000000\r\nmydKeyType = 0\r\n"
      "ChangeKeyTypeIndex = 00\r\nNewKeyType = 0\r\nAccessRightsIndex = 00\r\nAccessRightsData = 0000\r\n\r\n";
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);

  const std::string saved =
      "[KeyManagement]\r\nLoginKeyType = 2\r\nKeyType = 1\r\nLoginKeyIndex = 0A\r\nLoginKey = 0011223344556677\r\n"
      "KeyData = 0123\r\nUserData = 00000000000000000042\r\nmydKeyType = 1\r\nChangeKeyTypeIndex = 03\r\n"
      "NewKeyType = 2\r\nAccessRightsIndex = 04\r\nAccessRightsData = BEEF\r\n\r\n";
  sections.Load(saved);
  // Texts verbatim, lists by their index: nothing adapted on loading.
  EXPECT_EQ(page.Field("KeyData"), "0123");
  EXPECT_EQ(page.ListIndex("KeyType"), 1u);
  EXPECT_EQ(page.ListIndex("LoginKeyType"), 2u);
  EXPECT_NE(sections.Store().find(saved), std::string::npos);
  page.SetDefaults();
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);
}

// Plenivox10 and Plenivox1 are enabled over serial and over the PC/SC device type. Zwyn20, an
// unknown family and a closed connection disable every action, and get-status then sends nothing.
TEST(KeyManagementEnabling, OnlyPlenivoxReadersOverAnyTransport) {
  struct Case {
    bool open;
    std::int32_t deviceType;
    FirmwareFamily family;
    bool enabled;
  };
  const std::vector<Case> cases{
      {true, kDeviceSerial, FirmwareFamily::Plenivox10, true},
      {true, kDeviceSerial, FirmwareFamily::Plenivox1, true},
      {true, kDeviceMakerPcsc, FirmwareFamily::Plenivox1, true},
      {true, kDeviceSerial, FirmwareFamily::Zwyn20, false},
      {true, kDeviceSerial, FirmwareFamily::Unknown, false},
      {false, kDeviceSerial, FirmwareFamily::Plenivox1, false},
  };
  for (const Case& c : cases) {
    testing::FakeConnection connection;
    connection.open = c.open;
    connection.deviceType = c.deviceType;
    connection.family = c.family;
    testing::FakePageContext context(connection);
    Logic page(context);
    page.UpdateForReader();
    for (const ActionSpec& action : page.Actions()) {
      EXPECT_EQ(page.IsEnabled(action.name), c.enabled) << action.name << " family " << CodeOf(c.family);
    }
    testing::FixedAnswers yes(true);
    if (!c.enabled) {
      EXPECT_EQ(page.Run("get-status", yes), ActionResult::kDisabled);
      EXPECT_TRUE(connection.calls.empty());
    }
  }
}

struct DataCase {
  std::string action;
  Fields fields;
  std::string code;
  std::string ascii;
  Bytes binary;  // the bytes after the count
};

// The type byte is the KeyType list index plus one: Mifare or "2" gives 03, DESFire or "1" gives
// 02, and the default gives 01. The ASCII data is the binary bytes as hex text.
TEST(KeyManagementCommands, EveryCommandCarriesItsDataInEachFraming) {
  // Zero keys: the check value of an all-zero key is the first two bytes of DES(0, 0),
  // 8CA64DE9C1B123A7.
  const std::vector<DataCase> cases{
      {"get-status", {{"KeyType", "Mifare"}}, "it", "03", {0x03}},
      {"reset-table", {}, "rt", "", {}},
      {"logout", {}, "ar", "00", {0x00}},
      {"change-type", {{"KeyType", "1"}, {"ChangeKeyTypeIndex", "1F"}, {"NewKeyType", "2"}}, "uc", "021F03",
       {0x02, 0x1F, 0x03}},
      {"access-read", {{"AccessRightsIndex", "5"}}, "ia", "0105", {0x01, 0x05}},
      {"access-write", {{"KeyType", "2"}, {"AccessRightsIndex", "A"}, {"AccessRightsData", "BEEF"}}, "ua",
       "030ABEEF", {0x03, 0x0A, 0xBE, 0xEF}},
      {"delete-key", {{"mydKeyType", "B"}, {"UserData", "0102030405AB"}}, "uk", "01520102030405AB8CA6",
       {0x01, 0x52, 0x01, 0x02, 0x03, 0x04, 0x05, 0xAB, 0x8C, 0xA6}},
      {"delete-key", {{"KeyType", "DESFire"}, {"UserData", "1"}}, "uk", "025000000000000000000001",
       {0x02, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
  };
  // A fresh connection and page per case and framing make the single recorded call that command's
  // own.
  for (bool ascii : {true, false}) {
    for (const DataCase& c : cases) {
      testing::FakeConnection connection;
      connection.ascii = ascii;
      testing::FakePageContext context(connection);
      Logic page(context);
      Set(page, c.fields);
      page.UpdateForReader();
      testing::FixedAnswers yes(true);
      ASSERT_EQ(page.Run(c.action, yes), ActionResult::kDone) << c.action;
      ASSERT_EQ(connection.calls.size(), 1u) << c.action;
      EXPECT_EQ(connection.calls[0].kind, "send");
      EXPECT_EQ(connection.calls[0].code, c.code);
      EXPECT_EQ(connection.calls[0].data, ascii ? Bytes(c.ascii.begin(), c.ascii.end()) : c.binary)
          << c.action << (ascii ? " ascii" : " binary");
    }
  }
}

// KeyRecord(add, ascii) builds the key-store record. The add record is 28 bytes and the delete
// record 12. They differ in byte 1, and the user part after it is identical.
TEST(KeyManagementCommands, AddingSendsTheKeyEncipheredAndDeletingDoesNot) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  Logic page(context);
  Set(page, {{"KeyType", "Mifare"}, {"KeyData", "A0A1A2A3A4A5"}});
  const CommandData add = page.KeyRecord(true, false);
  const CommandData remove = page.KeyRecord(false, false);
  // Type, operation, ten user bytes, then 16 enciphered bytes (the key and ten zero bytes).
  ASSERT_EQ(add.Bytes().size(), 2u + 10u + 16u);
  EXPECT_EQ(remove.Bytes().size(), 2u + 10u);
  EXPECT_EQ(add.Bytes()[1], 0xA0);
  EXPECT_EQ(remove.Bytes()[1], 0x50);
  // Every byte of the delete record after the first two matches the add record at the same place.
  EXPECT_TRUE(std::equal(remove.Bytes().begin() + 2, remove.Bytes().end(), add.Bytes().begin() + 2));
  // Never the key itself.
  const Bytes key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  EXPECT_EQ(std::search(add.Bytes().begin(), add.Bytes().end(), key.begin(), key.end()), add.Bytes().end());
  // The ASCII record is the same bytes as hex.
  EXPECT_EQ(page.KeyRecord(true, true).Text(), ToHex(add.Bytes()));
}

// Over PC/SC the command goes through a single "control" call with its code and binary data. Each
// result gives one log line: answer bytes in grey on success, a red warning for an empty answer,
// and a red message for each error code.
TEST(KeyManagementPcsc, CommandsGoThroughTheControlPathAndTheirAnswersAreLogged) {
  struct Case {
    long result;
    Bytes answer;
    testing::RecordingLogSink::Entry logged;
  };
  const std::vector<Case> cases{
      {0, {0x01, 0x04}, {"", {0x01, 0x04}, kLogGrey}},
      {0, {}, {"PC/SC Warning: No data returned!", {}, kLogRed}},
      {0x80100014L, {}, {"PC/SC Error: Unknown command!", {}, kLogRed}},
      {0x80100069L, {}, {"PC/SC Error: No card on reader!", {}, kLogRed}},
      {0x80100016L, {}, {"PC/SC Error: Unable to send command!", {}, kLogRed}},
  };
  for (const Case& c : cases) {
    testing::FakeConnection connection;
    connection.deviceType = kDeviceMakerPcsc;
    connection.pcscResult = c.result;
    connection.pcscAnswer = c.answer;
    testing::FakePageContext context(connection);
    Logic page(context);
    Set(page, {{"KeyType", "DESFire"}, {"AccessRightsIndex", "3"}});
    page.UpdateForReader();
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page.Run("access-read", yes), ActionResult::kDone);
    ASSERT_EQ(connection.calls.size(), 1u);
    EXPECT_EQ(connection.calls[0].kind, "control");
    EXPECT_EQ(connection.calls[0].code, "ia");
    EXPECT_EQ(connection.calls[0].data, (Bytes{0x02, 0x03}));
    ASSERT_EQ(context.log.entries.size(), 1u);
    EXPECT_EQ(context.log.entries[0], c.logged);
  }
}

// When no challenge comes back, the login makes one transceive. It logs kNoChallenge and then "X",
// and leaves the tick running again.
TEST(KeyManagementLogin, NoChallengeMeansNoSecondStep) {
  for (bool ascii : {true, false}) {
    testing::FakeConnection connection;
    connection.ascii = ascii;
    testing::FakePageContext context(connection);
    Logic page(context);
    page.UpdateForReader();
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page.Run("login", yes), ActionResult::kDone);
    ASSERT_EQ(connection.calls.size(), 1u);
    EXPECT_EQ(connection.calls[0].kind, "transceive");
    EXPECT_EQ(connection.calls[0].data, ascii ? (Bytes{'0', '1', '0', '1', '0', '0'}) : (Bytes{0x01, 0x01, 0x00}));
    ASSERT_EQ(context.log.entries.size(), 2u);
    EXPECT_EQ(context.log.entries[0].text, Logic::kNoChallenge);
    EXPECT_EQ(context.log.entries[1].text, "X");
    EXPECT_FALSE(context.TickStopped());
  }
}

// Each test opens Plenivox 1.1 in its framing and refreshes page_ once. The page and the simulated
// key store keep their state across presses within a test.
class KeyStoreOnSimulator : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {
 protected:
  void SetUp() override {
    Open("Plenivox 1.1", GetParam());
    page_.UpdateForReader();
  }
  // Press asserts kDone, but a failing ASSERT ends only Press, not the test.
  void Press(std::string_view action) {
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page_.Run(action, yes), ActionResult::kDone) << action;
  }
  std::string LastLogText() const {
    return context_.log.entries.empty() ? std::string() : context_.log.entries.back().text;
  }
  // Presses the button and takes the answer the Terminal's poll collects.
  std::string PressAndCollect(std::string_view action) {
    Press(action);
    return CollectAnswer();
  }
  // A marker is collected as itself in ASCII and as its byte in two hex digits in binary, for
  // example 'F' gives "46".
  std::string Marker(char c) const {
    return GetParam() == Framing::kAscii ? std::string(1, c) : ToHex(Bytes{static_cast<std::uint8_t>(c)});
  }

  Logic page_{context_};
};

// The untouched default login key is accepted ("L"). An 8-byte key put into the model at type 2,
// index 01 is then used. Changing its last digit gives "X" and leaves the store logged out.
TEST_P(KeyStoreOnSimulator, LoginWithSixteenAndEightByteKeysAndAWrongOne) {
  Press("login");
  EXPECT_EQ(LastLogText(), "L");
  EXPECT_TRUE(model().keyStoreLoggedIn());

  // An 8-byte key: single DES both ways (the simulated reader uses single DES for it).
  model().setLoginKey(2, 0x01, {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE});
  Set(page_, {{"LoginKeyType", "DESFire"}, {"LoginKeyIndex", "01"}, {"LoginKey", "13579BDF02468ACE"}});
  Press("login");
  EXPECT_EQ(LastLogText(), "L");

  Set(page_, {{"LoginKey", "13579BDF02468ACC"}});
  Press("login");
  EXPECT_EQ(LastLogText(), "X");
  EXPECT_FALSE(model().keyStoreLoggedIn());
  // Every exchange of the login ran with the Terminal's poll stopped.
  EXPECT_FALSE(context_.TickStopped());
}

// Before login, get-status gets the F marker. After login, each add-key answer matches the key's
// position in storedKeys. A second add of the my-d S key with the same user data replaces it, so
// there is still only one key.
TEST_P(KeyStoreOnSimulator, KeysRoundTripThroughTheStore) {
  EXPECT_EQ(PressAndCollect("get-status"), Marker('F'));  // no login yet
  Press("login");
  ASSERT_EQ(LastLogText(), "L");

  const Bytes mydKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  Set(page_, {{"KeyData", "00112233445566778899AABBCCDDEEFF"}, {"UserData", "011234560203"}, {"mydKeyType", "B"}});
  EXPECT_EQ(PressAndCollect("add-key"), "00");
  std::vector<sim::StoredKey> keys = model().storedKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, mydKey);
  EXPECT_EQ(keys[0].half, 'B');
  EXPECT_EQ(keys[0].userData, (Bytes{0x01, 0x12, 0x34, 0x56, 0x02, 0x03}));

  // An update with an 8-byte key replaces it in place.
  Set(page_, {{"KeyData", "0102030405060708"}});
  EXPECT_EQ(PressAndCollect("add-key"), "00");
  ASSERT_EQ(model().storedKeys().size(), 1u);
  EXPECT_EQ(model().storedKeys()[0].key, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  Set(page_, {{"KeyType", "Mifare"}, {"KeyData", "A0A1A2A3A4A5"}, {"UserData", "0102030405060708090A"}});
  EXPECT_EQ(PressAndCollect("add-key"), "01");
  Set(page_, {{"KeyType", "DESFire"}, {"KeyData", "FFEEDDCCBBAA99887766554433221100"}});
  EXPECT_EQ(PressAndCollect("add-key"), "02");
  keys = model().storedKeys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].key, (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  EXPECT_EQ(keys[2].key, (Bytes{0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                0x22, 0x11, 0x00}));

  EXPECT_EQ(PressAndCollect("get-status"), "0102");
  // Change-type, the access rights round trip, and deleting the my-d S key by its user data each
  // act on the store. Reset empties the store and logout ends the session.
  Set(page_, {{"KeyType", "Mifare"}, {"ChangeKeyTypeIndex", "01"}, {"NewKeyType", "DESFire"}});
  EXPECT_EQ(PressAndCollect("change-type"), "00");
  EXPECT_EQ(model().storedKeys()[1].type, 2);
  Set(page_, {{"KeyType", "DESFire"}, {"AccessRightsIndex", "01"}, {"AccessRightsData", "C0DE"}});
  EXPECT_EQ(PressAndCollect("access-write"), "00");
  EXPECT_EQ(model().storedKeys()[1].access, 0xC0DE);
  EXPECT_EQ(PressAndCollect("access-read"), "C0DE");

  Set(page_, {{"KeyType", "my-d S"}, {"KeyData", "0102030405060708"}, {"UserData", "011234560203"}});
  EXPECT_EQ(PressAndCollect("delete-key"), "00");
  EXPECT_EQ(model().storedKeys().size(), 2u);
  EXPECT_EQ(PressAndCollect("reset-table"), "00");
  EXPECT_TRUE(model().storedKeys().empty());
  EXPECT_EQ(PressAndCollect("logout"), "00");
  EXPECT_FALSE(model().keyStoreLoggedIn());
}

// A reader that vanished mid-session: the login stops after its first step, the other buttons
// still return.
TEST_P(KeyStoreOnSimulator, AVanishedReaderStopsTheLoginAfterItsFirstStep) {
  // Stopping the simulator makes the login's first step go unanswered. Only one "ar" call is sent
  // and kNoChallenge is logged before "X". Later presses still return kDone and leave the tick
  // running.
  simulator_->stop();
  connection_.calls.clear();
  Press("login");
  std::size_t logins = 0;
  for (const auto& call : connection_.calls) logins += call.name == "ar" ? 1 : 0;
  EXPECT_EQ(logins, 1u);
  ASSERT_GE(context_.log.entries.size(), 2u);
  EXPECT_EQ(context_.log.entries[context_.log.entries.size() - 2].text, Logic::kNoChallenge);
  EXPECT_EQ(LastLogText(), "X");
  Press("get-status");
  Press("add-key");
  EXPECT_FALSE(context_.TickStopped());
}

INSTANTIATE_TEST_SUITE_P(Framings, KeyStoreOnSimulator, ::testing::Values(Framing::kAscii, Framing::kBinary),
                         testing::FramingName);

}  // namespace
}  // namespace tw

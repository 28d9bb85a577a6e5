// Which register a NAME=HEX of `registers set` names, and how it changes the page's bytes.
#include <gtest/gtest.h>

#include "cli/commands/RegisterAssignment.h"
#include "registers/RegisterPageLogic.h"

namespace tw::cli {
namespace {

// One expected resolution: the family code for FamilyOfCode, the NAME=HEX word, and the assignment
// it must give. slot is compared only for Plain fields and mask only for Bits fields, so those
// columns are filler in the other rows.
struct ResolveCase {
  // PrintTo lets gtest show a failing parameter as its family and word instead of raw bytes.
  friend void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.family << " " << c.word; }

  int family;
  const char* word;
  RegisterField field;
  int tab;
  int slot;
  std::uint8_t mask;
  std::uint8_t value;
  std::uint8_t address;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, NamesTheRegister) {
  const ResolveCase& c = GetParam();
  // The layout comes from the family, so one word can resolve differently, or not at all, from
  // family to family. "Operation Mode" is a register on family 4, a two-bit field of Prot. 1 on
  // family 2, and unknown on family 1.
  const RegisterAssignmentResult result = ResolveAssignment(RegisterLayout::ForFamily(FamilyOfCode(c.family)), c.word);
  ASSERT_TRUE(result.assignment) << c.word << ": " << result.error;
  const RegisterAssignment& a = *result.assignment;
  EXPECT_EQ(a.field, c.field) << c.word;
  EXPECT_EQ(a.tab, c.tab) << c.word;
  if (c.field == RegisterField::Plain) {
    EXPECT_EQ(a.slot, c.slot) << c.word;
  }
  if (c.field == RegisterField::Bits) {
    EXPECT_EQ(a.mask, c.mask) << c.word;
  }
  EXPECT_EQ(a.value, c.value) << c.word;
  EXPECT_EQ(a.address, c.address) << c.word;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveTest,
    ::testing::Values(
        ResolveCase{4, "Station ID=02", RegisterField::Plain, 0, 0, 0xFF, 0x02, 0x0A},
        ResolveCase{4, "stationid=2", RegisterField::Plain, 0, 0, 0xFF, 0x02, 0x0A},
        ResolveCase{4, "SEL.TIME ISO14443B=0x5A", RegisterField::Plain, 1, 2, 0xFF, 0x5A, 0x18},
        ResolveCase{10, "Cmd Guard Time=3Fh", RegisterField::Plain, 2, 0, 0xFF, 0x3F, 0x0D},
        ResolveCase{1, "Baud Rate=3", RegisterField::Plain, 0, 1, 0xFF, 0x03, 0x06},
        // Addresses, in the forms the listing and a data sheet use.
        ResolveCase{4, "0C=04", RegisterField::Plain, 0, 1, 0xFF, 0x04, 0x0C},
        ResolveCase{4, "0ch=4", RegisterField::Plain, 0, 1, 0xFF, 0x04, 0x0C},
        ResolveCase{4, "0x13=10", RegisterField::Protocol, 1, 0, 0xFF, 0x10, 0x13},
        ResolveCase{4, "E=07", RegisterField::OperationMode, 0, 0, 0xFF, 0x07, 0x0E},
        ResolveCase{4, "Prot. 2=10", RegisterField::Protocol, 1, 0, 0xFF, 0x10, 0x13},
        ResolveCase{10, "prot4=01", RegisterField::Protocol, 3, 0, 0xFF, 0x01, 0x20},
        ResolveCase{4, "Operation Mode=07", RegisterField::OperationMode, 0, 0, 0xFF, 0x07, 0x0E},
        // Bits by their labels; bits that share a label are one field.
        ResolveCase{4, "Protocol=1", RegisterField::Bits, 0, 0, 0x02, 1, 0x0B},
        ResolveCase{4, "Rst. Recov. Time Mult.=3", RegisterField::Bits, 1, 0, 0x30, 3, 0x13},
        ResolveCase{10, "Dis. Read After Write=1", RegisterField::Bits, 3, 0, 0x01, 1, 0x20},
        // Family 2 keeps its card type in two bits of "Prot. 1" instead of a register.
        ResolveCase{2, "Operation Mode=2", RegisterField::Bits, 0, 0, 0x60, 2, 0x05}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A word that must be refused, with a fragment of the error it must give.
struct RefusedCase {
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.family << " " << c.word; }

  int family;
  const char* word;
  const char* error;
};

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, SaysWhy) {
  const RefusedCase& c = GetParam();
  const RegisterAssignmentResult result = ResolveAssignment(RegisterLayout::ForFamily(FamilyOfCode(c.family)), c.word);
  EXPECT_FALSE(result.assignment) << c.word;
  EXPECT_NE(result.error.find(c.error), std::string::npos) << c.word << ": " << result.error;
}

// The refusals cover unknown names and addresses, and family code 0 having no register by that
// name. They also cover values that are not one hex byte (three digits, a bare prefix, a sign),
// values past a bit field's width (one bit takes 0 to 1, two bits take 0 to 3), and a word with no
// '=' or with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedTest,
    ::testing::Values(RefusedCase{4, "Nope=01", "no register \"Nope\""},
                      RefusedCase{1, "AFI=01", "no register \"AFI\""},
                      RefusedCase{1, "Operation Mode=01", "no register \"Operation Mode\""},
                      RefusedCase{4, "Prot. 3=01", "no register \"Prot. 3\""},
                      RefusedCase{4, "40=01", "no register \"40\""},
                      RefusedCase{0, "Station ID=01", "no register"},
                      RefusedCase{4, "AFI=123", "not a byte in hex"},
                      RefusedCase{4, "AFI=0x", "not a byte in hex"},
                      RefusedCase{4, "AFI=-1", "not a byte in hex"},
                      RefusedCase{4, "Protocol=2", "Protocol takes 0 to 1"},
                      RefusedCase{2, "Operation Mode=4", "takes 0 to 3"},
                      RefusedCase{4, "AFI", "is not NAME=HEX"},
                      RefusedCase{4, "=01", "is not NAME=HEX"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A page open on a family-4 reader with every byte at zero.
class ApplyTest : public ::testing::Test {
 protected:
  // Each test starts from this zeroed page, so every expected byte comes only from that test's own
  // assignments.
  void SetUp() override {
    RegisterReaderState state;
    state.open = true;
    state.family = FirmwareFamily::Zwyn20;
    page_.Update(state, nullptr);
  }
  // The word is resolved against the page's own layout before it is applied. An unresolved word
  // stops the test and shows its error.
  void Apply(const char* word) {
    const RegisterAssignmentResult result = ResolveAssignment(page_.Layout(), word);
    ASSERT_TRUE(result.assignment) << result.error;
    ApplyAssignment(page_, *result.assignment);
  }

  RegisterPageLogic page_;
};

// Prot. 2 is address 0x13, the register that also holds the 0x30 field. Setting the field to 2 on
// 0xC5 gives 0xC5 | (2 << 4) = 0xE5, and setting it back to 0 clears only those two bits, leaving
// 0xC5. Protocol=1 sets bit 0x02 of protocol[0], after which the page reports its binary option
// checked.
TEST_F(ApplyTest, BitFieldsKeepTheOtherBits) {
  Apply("Prot. 2=C5");
  Apply("Rst. Recov. Time Mult.=2");
  EXPECT_EQ(page_.Values().protocol[1], 0xE5);
  Apply("Rst. Recov. Time Mult.=0");
  EXPECT_EQ(page_.Values().protocol[1], 0xC5);
  Apply("Protocol=1");
  EXPECT_EQ(page_.Values().protocol[0], 0x02);
  EXPECT_TRUE(page_.BinaryChecked());
}

// Sel. Time SR176 lands on tab 1, slot 3. Baud Rate=06 on tab 0, slot 1 makes the page report
// 460800 baud and raise its high-baud question. After these assignments the page holds pending
// changes.
TEST_F(ApplyTest, RegistersOnEveryTabAndTheBaudRate) {
  Apply("Sel. Time SR176=44");
  Apply("Baud Rate=06");
  Apply("Operation Mode=03");
  EXPECT_EQ(page_.Values().registers[1][3], 0x44);
  EXPECT_EQ(page_.Values().registers[0][1], 0x06);
  EXPECT_EQ(page_.Values().operationMode[0], 0x03);
  EXPECT_EQ(page_.Baud(), 460800);
  EXPECT_TRUE(page_.AsksHighBaudQuestion());
  EXPECT_TRUE(page_.Pending());
}

}  // namespace
}  // namespace tw::cli

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/logic/StationIdChoice.h"
#include "app/logic/TimeoutChoice.h"

namespace tw {
namespace {

TEST(StationIdChoiceTest, ListsSignedDecimalsUpToTheFirstZeroAndPreselectsTheFirst) {
  const std::vector<std::uint8_t> ids = {0x01, 0xC8, 0x7F, 0x80, 0xFF, 0x00, 0x05};
  const StationIdChoice choice(ids);
  EXPECT_EQ(choice.Entries(), (std::vector<std::string>{"1", "-56", "127", "-128", "-1"}));
  EXPECT_EQ(choice.SelectedIndex(), 0);
  EXPECT_EQ(choice.ChosenStationId(), 0x01);
}

TEST(StationIdChoiceTest, EveryListedByteComesBackFromItsEntry) {
  for (int id = 1; id <= 0xFF; ++id) {
    const std::vector<std::uint8_t> ids = {0x10, static_cast<std::uint8_t>(id)};
    StationIdChoice choice(ids);
    choice.Select(1);
    EXPECT_EQ(choice.ChosenStationId(), id) << choice.Entries()[1];
  }
}

TEST(StationIdChoiceTest, StrayInputKeepsAUsableChoice) {
  StationIdChoice choice(std::vector<std::uint8_t>{0x20, 0xC8});
  choice.Select(1);
  choice.Select(2);
  choice.Select(-1);
  EXPECT_EQ(choice.ChosenStationId(), 0xC8);

  EXPECT_EQ(StationIdChoice(std::vector<std::uint8_t>{}).ChosenStationId(), 0xFF);
  EXPECT_EQ(StationIdChoice(std::vector<std::uint8_t>{0x00, 0x05}).ChosenStationId(), 0xFF);
  EXPECT_EQ(StationIdChoice::StationIdFromText("-56"), 0xC8);
  EXPECT_EQ(StationIdChoice::StationIdFromText("200"), 0xC8);
}

TEST(TimeoutChoiceTest, TextValuesAreClampedToTheSliderRange) {
  struct Case {
    std::string_view text;
    std::int32_t value;
  };
  const Case cases[] = {{"50", 100},     {"0", 100},       {"", 100},   {"abc", 100},
                        {"99", 100},     {"100", 100},     {"101", 101}, {"300", 300},
                        {"9999", 9999},  {"10000", 10000}, {"10001", 10000},
                        {"99999", 10000}, {"-5", 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(TimeoutChoice::ValueOfText(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(TimeoutChoiceTest, TypedTextMovesTheSliderAndOkTakesTheClampedValue) {
  TimeoutChoice choice(300);
  EXPECT_EQ(choice.Text(), "300");
  EXPECT_EQ(choice.SliderPosition(), 300);

  choice.TextEdited("50");
  EXPECT_EQ(choice.Text(), "50");
  EXPECT_EQ(choice.SliderPosition(), 100);
  EXPECT_EQ(choice.AcceptedMs(), 100);

  choice.SliderMoved(2500);
  EXPECT_EQ(choice.Text(), "2500");
  EXPECT_EQ(choice.AcceptedMs(), 2500);

  choice.UseDefault();
  EXPECT_EQ(choice.Text(), "300");
  EXPECT_EQ(choice.SliderPosition(), 300);
  EXPECT_EQ(choice.AcceptedMs(), 300);
}

TEST(TimeoutChoiceTest, OpensWithTheCurrentTimeoutEvenOutsideTheRange) {
  const TimeoutChoice low(20);
  EXPECT_EQ(low.Text(), "20");
  EXPECT_EQ(low.SliderPosition(), 100);
  EXPECT_EQ(low.AcceptedMs(), 100);
  const TimeoutChoice high(60000);
  EXPECT_EQ(high.SliderPosition(), 10000);
  EXPECT_EQ(high.AcceptedMs(), 10000);
}

}  // namespace
}  // namespace tw

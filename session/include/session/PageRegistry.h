// The pages of the page container, one row each. The row order is the tab order; the order of
// the settings file's sections and the order in which the pages hear about a connection change
// follow from the rows' ranks. Adding a page means adding its id and its row here and its view
// to the view table (app/gui/PageViews.cpp); the compiler checks that the tables agree.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tw {

enum class PageId {
  kRegister = 0,
  kOperations,
  kIsoCommands,
  kKsw,
  kTicketing,
  kDesfire,
  kMyD,
  kWiegand,
  kJewel,
  kKeyManagement,
  kFirmware,
};

inline constexpr std::size_t kPageCount = 11;

struct PageInfo {
  PageId id;
  std::string_view caption;  // tab caption
  std::string_view section;  // settings section name
  // After every open and close the pages update themselves in the order of this rank (the
  // Register page first, as it also shows the status line).
  int updateRank;
  // Place of the section among all sections of the settings file (see kOtherSections).
  int settingsRank;
};

// In tab order; the index of an entry is its tab index.
inline constexpr std::array<PageInfo, kPageCount> kPages{{
    {PageId::kRegister, "Register", "Register", 0, 0},
    {PageId::kOperations, "Std. Operations", "StandardOperations", 1, 1},
    {PageId::kIsoCommands, "ISO Commands", "ISOCommands", 6, 2},
    {PageId::kKsw, "KSW", "KSW", 2, 3},
    {PageId::kTicketing, "Ticketing", "Ticketing", 3, 4},
    {PageId::kDesfire, "DESFire", "DESFire", 7, 5},
    {PageId::kMyD, "my-d", "MyD-S", 8, 6},
    {PageId::kWiegand, "Wiegand", "Wiegand", 5, 7},
    {PageId::kJewel, "Jewel", "JewelTag", 9, 9},
    {PageId::kKeyManagement, "Key Man.", "KeyManagement", 10, 11},
    {PageId::kFirmware, "Firmware", "Firmware", 4, 8},
}};

// Sections of the settings file that belong to no page.
struct SectionInfo {
  std::string_view section;
  int settingsRank;
};
inline constexpr std::array<SectionInfo, 1> kOtherSections{{{"Terminal", 10}}};

inline constexpr std::size_t kSectionCount = kPageCount + kOtherSections.size();

constexpr std::size_t PageIndex(PageId id) { return static_cast<std::size_t>(id); }
constexpr const PageInfo& InfoOf(PageId id) { return kPages[PageIndex(id)]; }

namespace page_registry_detail {

template <std::size_t N>
constexpr bool IsPermutation(std::array<int, N> ranks) {
  std::sort(ranks.begin(), ranks.end());
  for (std::size_t i = 0; i < N; ++i) {
    if (ranks[i] != static_cast<int>(i)) return false;
  }
  return true;
}

constexpr std::array<int, kSectionCount> SettingsRanks() {
  std::array<int, kSectionCount> ranks{};
  for (std::size_t i = 0; i < kPageCount; ++i) ranks[i] = kPages[i].settingsRank;
  for (std::size_t i = 0; i < kOtherSections.size(); ++i) {
    ranks[kPageCount + i] = kOtherSections[i].settingsRank;
  }
  return ranks;
}

constexpr bool RowsAreComplete() {
  std::array<int, kPageCount> updateRanks{};
  for (std::size_t i = 0; i < kPageCount; ++i) {
    const PageInfo& page = kPages[i];
    if (PageIndex(page.id) != i || page.caption.empty() || page.section.empty()) return false;
    updateRanks[i] = page.updateRank;
  }
  return IsPermutation(updateRanks) && IsPermutation(SettingsRanks());
}

}  // namespace page_registry_detail

static_assert(page_registry_detail::RowsAreComplete(),
              "every page needs its id at its tab index, a caption, a section and ranks that "
              "leave no gap and no tie");

// After every open and close the pages update themselves in this order.
inline constexpr std::array<PageId, kPageCount> kPageUpdateOrder = [] {
  std::array<PageId, kPageCount> order{};
  for (const PageInfo& page : kPages) order[static_cast<std::size_t>(page.updateRank)] = page.id;
  return order;
}();

// The sections of a settings file in the order Save writes them.
inline constexpr std::array<std::string_view, kSectionCount> kSettingsSectionOrder = [] {
  std::array<std::string_view, kSectionCount> order{};
  for (const PageInfo& page : kPages) order[static_cast<std::size_t>(page.settingsRank)] = page.section;
  for (const SectionInfo& other : kOtherSections) {
    order[static_cast<std::size_t>(other.settingsRank)] = other.section;
  }
  return order;
}();

}  // namespace tw

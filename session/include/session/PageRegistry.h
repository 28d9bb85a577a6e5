// The eleven pages of the page container: their index (the tab position), tab caption,
// settings section, and the order in which they hear about a connection change.
#pragma once

#include <array>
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
};

// In tab order; the index of an entry is its tab index.
inline constexpr std::array<PageInfo, kPageCount> kPages{{
    {PageId::kRegister, "Register", "Register"},
    {PageId::kOperations, "Std. Operations", "StandardOperations"},
    {PageId::kIsoCommands, "ISO Commands", "ISOCommands"},
    {PageId::kKsw, "KSW", "KSW"},
    {PageId::kTicketing, "Ticketing", "Ticketing"},
    {PageId::kDesfire, "DESFire", "DESFire"},
    {PageId::kMyD, "my-d", "MyD-S"},
    {PageId::kWiegand, "Wiegand", "Wiegand"},
    {PageId::kJewel, "Jewel", "JewelTag"},
    {PageId::kKeyManagement, "Key Man.", "KeyManagement"},
    {PageId::kFirmware, "Firmware", "Firmware"},
}};

// After every open and close the pages update themselves in this order (the Register page
// first, as it also shows the status line).
inline constexpr std::array<PageId, kPageCount> kPageUpdateOrder{
    PageId::kRegister, PageId::kOperations, PageId::kKsw,         PageId::kTicketing,
    PageId::kFirmware, PageId::kWiegand,    PageId::kIsoCommands, PageId::kDesfire,
    PageId::kMyD,      PageId::kJewel,      PageId::kKeyManagement};

constexpr std::size_t PageIndex(PageId id) { return static_cast<std::size_t>(id); }
constexpr const PageInfo& InfoOf(PageId id) { return kPages[PageIndex(id)]; }

}  // namespace tw

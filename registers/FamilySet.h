// A set of the application's firmware family codes (1..11), used to say in table rows which
// families a row applies to, the way the register map is documented.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tw {

inline constexpr int kFirstFamilyCode = 1;
inline constexpr int kLastFamilyCode = 11;

class FamilySet {
 public:
  constexpr FamilySet() = default;
  constexpr FamilySet(std::initializer_list<int> families) {
    for (int family : families) {
      if (InRange(family)) bits_ = static_cast<std::uint16_t>(bits_ | 1u << family);
    }
  }

  constexpr bool Contains(int family) const {
    return InRange(family) && ((bits_ >> family) & 1u) != 0;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const FamilySet&) const = default;

 private:
  static constexpr bool InRange(int family) { return family >= 0 && family < 16; }

  std::uint16_t bits_ = 0;
};

}  // namespace tw

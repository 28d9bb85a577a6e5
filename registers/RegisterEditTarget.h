// The register edit that the Edit Register window follows: one slot of the shown "Reg." tab.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class RegisterEditTarget {
 public:
  virtual std::string TargetText(int slot) const = 0;
  // The text arrives as if typed into the edit: it counts as an edit of the register.
  virtual void SetTargetText(int slot, std::string_view text) = 0;

 protected:
  ~RegisterEditTarget() = default;
};

}  // namespace tw

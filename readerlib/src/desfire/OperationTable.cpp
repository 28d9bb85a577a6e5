/*
 * Holds the fixed operation table and the two lookups on it. FindOperation maps an operation
 * number to its entry. SizeFits then tells whether the caller's parameter count is one the entry
 * accepts. The returned pointer refers to the static table, so it stays valid for the program's
 * life.
 */
#include "readerlib/src/desfire/OperationTable.h"

#include <algorithm>
#include <array>

namespace tw::desfire {

namespace {

// Marks the end of a sizes list, so 255 can never be an accepted size.
constexpr std::uint8_t kEnd = 0xFF;

// Numbers 33 to 47 and 65 have no entry, and FindOperation returns null for them. Operations 59
// and 60 share SAM instruction 0Ah, so lookups go by `op` alone. Open-ended entries take sizes[0]
// as a minimum; for example, operation 23 takes 3 or more bytes.
constexpr std::array kOperations = {
    OperationSpec{0, Target::Sam, 0x00, {0, 1, kEnd}},
    OperationSpec{1, Target::Card, 0x0A, {4, kEnd}, true},  // 17 with a key, 4..12 through the SAM
    OperationSpec{2, Target::Card, 0x54, {1, kEnd}},
    OperationSpec{3, Target::Card, 0x45, {0, kEnd}},
    OperationSpec{4, Target::Card, 0xC4, {6, 13, 34, kEnd}},
    OperationSpec{5, Target::Card, 0x64, {1, kEnd}},
    OperationSpec{6, Target::Card, 0xCA, {5, kEnd}},
    OperationSpec{7, Target::Card, 0xDA, {3, kEnd}},
    OperationSpec{8, Target::Card, 0x6A, {0, kEnd}},
    OperationSpec{9, Target::Card, 0x5A, {3, kEnd}},
    OperationSpec{10, Target::Card, 0xFC, {0, kEnd}},
    OperationSpec{11, Target::Card, 0x60, {0, kEnd}},
    OperationSpec{12, Target::Card, 0x6F, {0, kEnd}},
    OperationSpec{13, Target::Card, 0xF5, {1, kEnd}},
    OperationSpec{14, Target::Card, 0x5F, {3, kEnd}},
    OperationSpec{15, Target::Card, 0xCD, {3, kEnd}},
    OperationSpec{16, Target::Card, 0xCB, {3, kEnd}},
    OperationSpec{17, Target::Card, 0xCC, {13, kEnd}},
    OperationSpec{18, Target::Card, 0xC1, {6, kEnd}},
    OperationSpec{19, Target::Card, 0xC0, {6, kEnd}},
    OperationSpec{20, Target::Card, 0xDF, {1, kEnd}},
    OperationSpec{21, Target::Card, 0xBD, {6, kEnd}},
    OperationSpec{22, Target::Card, 0xBB, {9, kEnd}},
    OperationSpec{23, Target::Card, 0x3D, {3, kEnd}, true},
    OperationSpec{24, Target::Card, 0x3B, {6, kEnd}, true},
    OperationSpec{25, Target::Card, 0x6C, {0, kEnd}},
    OperationSpec{26, Target::Card, 0x0C, {4, kEnd}},
    OperationSpec{27, Target::Card, 0xDC, {4, kEnd}},
    OperationSpec{28, Target::Card, 0x1C, {4, kEnd}},
    OperationSpec{29, Target::Card, 0xEB, {1, kEnd}},
    OperationSpec{30, Target::Card, 0xC7, {0, kEnd}},
    OperationSpec{31, Target::Card, 0xA7, {0, kEnd}},
    OperationSpec{32, Target::Local, 0x00, {4, kEnd}},
    OperationSpec{48, Target::Sam, 0xDC, {2, kEnd}},
    OperationSpec{49, Target::Sam, 0xC1, {62, 69, kEnd}},
    OperationSpec{50, Target::Sam, 0x64, {1, kEnd}},
    OperationSpec{51, Target::Sam, 0xCC, {9, 16, kEnd}},
    OperationSpec{52, Target::Sam, 0x6C, {1, kEnd}},
    OperationSpec{53, Target::Sam, 0xC4, {5, 12, kEnd}},
    OperationSpec{54, Target::Sam, 0x60, {0, kEnd}},
    OperationSpec{55, Target::Sam, 0xA4, {19, 26, kEnd}},
    OperationSpec{56, Target::Sam, 0x5A, {3, kEnd}},
    OperationSpec{57, Target::Sam, 0xD5, {0, kEnd}},
    OperationSpec{58, Target::Sam, 0x71, {8, kEnd}},
    OperationSpec{59, Target::Sam, 0x0A, {11, 19, kEnd}},
    OperationSpec{60, Target::Sam, 0x0A, {8, kEnd}},
    OperationSpec{61, Target::Sam, 0x5C, {5, kEnd}, true},
    OperationSpec{62, Target::Sam, 0x7C, {1, kEnd}, true},
    OperationSpec{63, Target::Sam, 0xDD, {11, kEnd}, true},
    OperationSpec{64, Target::Sam, 0xED, {1, kEnd}, true},
    OperationSpec{66, Target::Local, 0x00, {1, kEnd}},
};

}  // namespace

const OperationSpec* FindOperation(int op) {
  // A linear scan where the first entry with a matching `op` wins; a duplicate number would hide
  // the later entry.
  const auto* found = std::find_if(kOperations.begin(), kOperations.end(),
                                   [op](const OperationSpec& s) { return s.op == op; });
  return found == kOperations.end() ? nullptr : &*found;
}

bool SizeFits(const OperationSpec& spec, std::size_t size) {
  // The rest of the list is ignored here. For operation 61 (sizes {5}), 4 bytes fail while 5 and
  // 300 pass.
  if (spec.openEnded) return size >= spec.sizes[0];
  // Stops at kEnd, or after all four entries if there is none. For operation 4 ({6, 13, 34}), 7
  // bytes return false; for a {0} list, only an empty parameter span fits.
  for (const std::uint8_t s : spec.sizes) {
    if (s == kEnd) break;
    if (s == size) return true;
  }
  return false;
}

}  // namespace tw::desfire

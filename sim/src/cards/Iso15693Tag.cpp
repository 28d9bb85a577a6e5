/*
 * Answers ISO 15693 requests for a tag whose memory lives in a Card image. transceive splits a
 * vicinity frame into a flags byte, a command byte and parameters. Inventory requests go to
 * inventory. Every other request first passes the addressing check (a UID match, the Selected
 * state, or the rules for unaddressed requests) and then the shared command switch, whose default
 * case hands the command to the subclass's custom hook. state_ (Ready, Quiet, Selected) is changed
 * here by stay quiet, select and reset to ready. The subclass hooks supply the block count, lock
 * status, writability, system information and whether masked inventory is answered.
 */
#include "sim/src/cards/Iso15693Tag.h"

#include <algorithm>

namespace tw::sim {

namespace {

constexpr std::uint8_t kFlagInventory = 0x04;
constexpr std::uint8_t kFlagSelect = 0x10;   // without the inventory flag
constexpr std::uint8_t kFlagAfi = 0x10;      // with the inventory flag
constexpr std::uint8_t kFlagAddress = 0x20;  // without the inventory flag
constexpr std::uint8_t kFlagOption = 0x40;
constexpr std::uint8_t kInventory = 0x01;
constexpr std::uint8_t kStayQuiet = 0x02;
constexpr std::uint8_t kReadSingle = 0x20;
constexpr std::uint8_t kWriteSingle = 0x21;
constexpr std::uint8_t kSelect = 0x25;
constexpr std::uint8_t kResetToReady = 0x26;
constexpr std::uint8_t kSystemInfo = 0x2B;
constexpr std::uint8_t kInfoDsfid = 0x01;
constexpr std::uint8_t kInfoAfi = 0x02;
constexpr std::uint8_t kInfoMemory = 0x04;
constexpr std::uint8_t kInfoIcReference = 0x08;
constexpr std::uint8_t kDsfid = 0x00;
constexpr std::uint8_t kAfi = 0x00;
constexpr std::size_t kUidSize = 8;

}  // namespace

// The image keeps the UID most significant byte first, and the air order reverses it and pads it
// with zeros to eight bytes: a 7-byte UID 11 22 33 44 55 66 77 goes out as 77 66 55 44 33 22 11
// 00.
std::vector<std::uint8_t> Iso15693Tag::uidOnAir() const {
  std::vector<std::uint8_t> onAir(image_.uid.rbegin(), image_.uid.rend());
  onAir.resize(kUidSize, 0x00);
  return onAir;
}

// Each image row holds four 4-byte blocks, so block 6 is row 1 at byte offset 8. There is no range
// check here; the callers compare the index with blocks_ first.
std::uint8_t* Iso15693Tag::block(std::size_t index) {
  return image_.blocks[index / 4].data() + (index % 4) * kBlockBytes;
}

CardAnswer Iso15693Tag::inventory(std::uint8_t flags, CardFrame p) const {
  // A tag in the Quiet state never answers an inventory.
  if (state_ == State::Quiet) return std::nullopt;
  const auto uid = uidOnAir();
  if (!takesMaskedInventory()) {
    // A tag that takes only the plain inventory needs exactly one parameter byte, a mask length of
    // zero. A frame with an AFI byte is then too long and gets no answer.
    if (p.size() != 1 || p[0] != 0) return std::nullopt;
  } else {
    if ((flags & kFlagAfi) != 0) {
      if (p.empty()) return std::nullopt;
      // The AFI byte is accepted when it is 00h or equals the tag's kAfi.
      if (p[0] != 0x00 && p[0] != kAfi) return std::nullopt;
      p = p.subspan(1);
    }
    if (p.empty()) return std::nullopt;
    const std::size_t maskBits = p[0];
    // The mask length in bits rounds up to whole bytes: 12 bits need 2 bytes, so the frame must
    // then carry exactly 3 parameter bytes. More than 64 bits cannot fit the 8-byte UID.
    const std::size_t maskBytes = (maskBits + 7) / 8;
    if (maskBits > 64 || p.size() != 1 + maskBytes) return std::nullopt;
    // The mask is compared with the least significant bits of the UID.
    for (std::size_t bit = 0; bit < maskBits; ++bit) {
      // Bit n of the mask is bit n % 8 of mask byte n / 8, counted from the least significant end,
      // the same order as the on-air UID.
      const unsigned want = (p[1 + bit / 8] >> (bit % 8)) & 1u;
      const unsigned have = (uid[bit / 8] >> (bit % 8)) & 1u;
      if (want != have) return std::nullopt;
    }
  }
  // The inventory answer is flags 00h, the DSFID, then the eight UID bytes in air order.
  std::vector<std::uint8_t> answer{0x00, kDsfid};
  answer.insert(answer.end(), uid.begin(), uid.end());
  return answer;
}

CardAnswer Iso15693Tag::transceive(CardFrame f, FrameKind kind) {
  // A frame needs at least the flags and command bytes, and frames of another kind are not meant
  // for this tag.
  if (kind != FrameKind::Vicinity || f.size() < 2) return std::nullopt;
  const std::uint8_t flags = f[0];
  const std::uint8_t command = f[1];
  CardFrame p = f.subspan(2);
  // When the inventory flag is set, only the inventory command is taken, and bit 10h then means
  // AFI rather than select.
  if ((flags & kFlagInventory) != 0) return command == kInventory ? inventory(flags, p) : std::nullopt;

  // Addressed requests carry the UID; selected-only requests reach a selected tag only.
  if ((flags & kFlagAddress) != 0) {
    const auto uid = uidOnAir();
    // The address is the eight UID bytes in air order, right after the command. They are stripped
    // so that p starts at the command's own parameters.
    if (p.size() < kUidSize || !std::equal(uid.begin(), uid.end(), p.begin())) return std::nullopt;
    p = p.subspan(kUidSize);
  } else if ((flags & kFlagSelect) != 0) {
    if (state_ != State::Selected) return std::nullopt;
  } else if (state_ == State::Quiet || command == kStayQuiet || command == kSelect) {
    return std::nullopt;  // these need the UID, and a quiet tag answers addressed requests only
  }

  switch (command) {
    case kStayQuiet:
      // Stay quiet never answers, even though it takes effect.
      state_ = State::Quiet;
      return std::nullopt;
    case kSelect:
      // Select arrives here only addressed, or with the select flag on a tag that is already
      // selected.
      state_ = State::Selected;
      return std::vector<std::uint8_t>{0x00};
    case kResetToReady:
      state_ = State::Ready;
      return std::vector<std::uint8_t>{0x00};
    case kReadSingle: {
      if (p.size() != 1) return error(kFormat);
      // The block number is one byte. With 28 blocks, numbers 0 to 27 are valid and 28 gets the
      // no-such-block error.
      if (p[0] >= blocks_) return error(kNoSuchBlock);
      std::vector<std::uint8_t> answer{0x00};
      // With the option flag set, the block security status byte comes before the four data bytes.
      if ((flags & kFlagOption) != 0) answer.push_back(lockStatus(p[0]));
      const auto* data = block(p[0]);
      answer.insert(answer.end(), data, data + kBlockBytes);
      return answer;
    }
    case kWriteSingle: {
      if (p.size() != 1 + kBlockBytes) return error(kFormat);
      if (p[0] >= blocks_) return error(kNoSuchBlock);
      if (!writable(p[0])) return error(kLocked);
      // The four data bytes after the block number go straight into the image row, and then the
      // image is marked changed.
      std::copy(p.begin() + 1, p.end(), block(p[0]));
      markChanged();
      return std::vector<std::uint8_t>{0x00};
    }
    case kSystemInfo: {
      const SystemInformation info = systemInformation();
      // The memory size is always reported. 28 blocks of 4 bytes go out as 1Bh 03h, each value
      // minus one, after the UID and after the DSFID and AFI when those are present.
      std::uint8_t present = kInfoMemory;
      if (info.dsfidAndAfi) present |= kInfoDsfid | kInfoAfi;
      if (info.icReference) present |= kInfoIcReference;
      std::vector<std::uint8_t> answer{0x00, present};
      const auto uid = uidOnAir();
      answer.insert(answer.end(), uid.begin(), uid.end());
      if (info.dsfidAndAfi) answer.insert(answer.end(), {kDsfid, kAfi});
      answer.push_back(static_cast<std::uint8_t>(blocks_ - 1));
      answer.push_back(static_cast<std::uint8_t>(kBlockBytes - 1));
      if (info.icReference) answer.push_back(*info.icReference);
      return answer;
    }
    default:
      // Unknown commands reach the subclass with the UID already stripped from an addressed frame.
      return custom(command, p);
  }
}

}  // namespace tw::sim

// The "Jewel" page without its widgets: Jewel tags (ISO 14443-A tags with their own command
// set) reached through "transfer data" one byte at a time. The page builds each nine-byte
// command frame with its CRC itself and sends it byte by byte: the first byte as a 7-bit frame,
// the others as whole bytes, the last one asking the reader for the tag's answer. "Get UID"
// reads the UID with REQA and RID and fills the UID field; the other buttons leave the tag's
// answer to the Terminal's poll.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"
#include "pages/common/CommandData.h"

namespace tw {

class JewelLogic final : public CardPageLogic {
 public:
  static constexpr std::string_view kUidKey = "UID";
  static constexpr std::string_view kAddKey = "Add";
  static constexpr std::string_view kDataKey = "Data";

  static constexpr std::string_view kRequestAError =
      "Error with Request A command! Ensure ISO14443A tag is used and antenna field is reseted!";
  static constexpr std::string_view kRidError = "Error with RID command!";

  // Command, address, data, UID bytes 0..3, CRC low byte, CRC high byte.
  static constexpr std::size_t kFrameSize = 9;
  using Frame = std::array<std::uint8_t, kFrameSize>;

  // Where a byte stands in its frame, which decides how "transfer data" carries it.
  enum class BytePosition { kFirst, kMiddle, kLast };

  explicit JewelLogic(PageContext& context);

  // The frame of a command with its CRC; the UID text is taken two digits at a time, digits
  // it lacks count as 0.
  static Frame MakeFrame(std::uint8_t command, std::uint8_t address, std::uint8_t data,
                         std::string_view uid);
  // The frame the action's button sends now (read, read-all, write-e, write-ne, get-uid's RID).
  Frame FrameOf(std::string_view action) const;
  // The "transfer data" request for one byte of a frame.
  static CommandData ByteRequest(bool ascii, std::uint8_t byte, BytePosition position);
  // The error the action logs when a step fails.
  static std::string_view ErrorOf(std::string_view action);

 protected:
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ExtraDisabledReason(const ActionSpec& action) const override;

 private:
  // Sends bytes [0, count) of the frame and waits for each answer; false (and the error
  // logged) when a step fails.
  bool SendBytes(const Frame& frame, std::size_t count, std::string_view error);
  void GetUid();
};

}  // namespace tw

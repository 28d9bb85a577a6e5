/*
 * Supports the Mifare sector login that several card pages share: it recognises the three login
 * fields, pads their texts when a field is left, builds the login data in the active framing and
 * sends it. MifareLoginData only assembles the data. SendMifareLogin checks that the data fits
 * before any exchange, runs "select" with empty data and drops its answer, then hands "login" on
 * without waiting for the reply.
 */
#include "pages/common/MifareLogin.h"

#include "readerlib/AsciiCase.h"
#include "session/PageContext.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

// Width of a full key in hex digits. A key of any other length, other than 8 digits or "<CR>", is
// left-padded to this width by HexInputRule::PadLeft.
constexpr std::size_t kKeyDigits = 12;
// A key of this length is left unpadded on leaving the field.
constexpr std::size_t kShortKeyDigits = 8;

}  // namespace

bool IsLoginField(std::string_view key) {
  return EqualsIgnoreCase(key, kSectorKey) || EqualsIgnoreCase(key, kKeyTypeKey) ||
         EqualsIgnoreCase(key, kLoginKeyKey);
}

std::string NormalisedLoginField(std::string_view key, std::string_view text) {
  if (text.empty()) return {};
  if (EqualsIgnoreCase(key, kSectorKey) || EqualsIgnoreCase(key, kKeyTypeKey)) {
    return HexInputRule::PadLeft(text, 2);
  }
  // "<CR>" is tested before the length, so the marker is never padded as if it were digits.
  if (EqualsIgnoreCase(key, kLoginKeyKey) && text != kCarriageReturnKey &&
      text.size() != kShortKeyDigits) {
    return HexInputRule::PadLeft(text, kKeyDigits);
  }
  return std::string(text);
}

CommandData MifareLoginData(bool ascii, std::string_view sector, std::string_view keyType,
                            std::string_view key) {
  CommandData data(ascii);
  data.ByteField(sector);
  if (!keyType.empty()) data.ByteField(keyType);
  if (key == kCarriageReturnKey) {
    data.Character('\r');
  } else {
    data.HexText(key);
  }
  return data;
}

void SendMifareLogin(PageContext& context, std::string_view sector, std::string_view keyType,
                     std::string_view key) {
  const CommandData data = MifareLoginData(context.Connection().IsAscii(), sector, keyType, key);
  // The check comes before "select", so data too long for one command stops the whole login and
  // nothing reaches the reader.
  if (!CommandFits(context, "login", data)) return;
  DataBuffer answer{};
  context.Connection().Transceive("select", CommandData(context.Connection().IsAscii()).Build(), answer);
  SendPageCommand(context, "login", data);
}

}  // namespace tw

/*
 * Converts between the layer's Reply and the reader port's two framings, hex text or a counted
 * byte string, chosen by the `binary` flag. Requests go out through EncodeRequest, reader answers
 * come back through ParseAnswer as none, data or a marker, and the layer's own replies go to its
 * caller through EncodeAnswer.
 */
#include "readerlib/src/desfire/DesfireLink.h"

namespace tw::desfire {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool ParseHex(std::string_view text, Bytes& bytes) {
  bytes.clear();
  if (text.size() % 2 != 0) return false;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    // A bad pair returns false with the earlier pairs still in `bytes`; ParseAnswer uses `bytes`
    // only on true.
    if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return false;
    bytes.push_back(HexPairValue(text.substr(i, 2)));
  }
  return true;
}

DataBuffer EncodeRequest(std::span<const std::uint8_t> data, bool binary) {
  return binary ? CountedData(data) : TextData(ToHex(data));
}

Reply ParseAnswer(const DataBuffer& answer, bool binary) {
  if (IsEmptyData(answer)) return Reply::none();
  if (binary) {
    const auto bytes = CountedOf(answer);
    // One counted byte is read as a marker letter, so a one-byte binary answer never comes back as
    // data.
    if (bytes.size() == 1) return Reply::mark(std::string(1, static_cast<char>(bytes[0])));
    return Reply::bytes(Bytes(bytes.begin(), bytes.end()));
  }
  const std::string_view text = TextOf(answer);
  Bytes bytes;
  // Only even-length all-hex text is data; "N" fails on its odd length and becomes a marker.
  if (ParseHex(text, bytes)) return Reply::bytes(std::move(bytes));
  return Reply::mark(std::string(text));
}

DataBuffer EncodeAnswer(const Reply& reply, bool binary) {
  DataBuffer buffer{};
  switch (reply.kind) {
    case Reply::Kind::None:
      break;
    case Reply::Kind::Marker: {
      if (binary) {
        Bytes bytes(reply.marker.begin(), reply.marker.end());
        bytes.insert(bytes.end(), reply.data.begin(), reply.data.end());
        // A counted string holds at most 255 bytes here, marker letters and data together.
        if (bytes.size() > 255) return CountedData(Bytes{'R'});
        return CountedData(bytes);
      }
      const std::string text = reply.marker + ToHex(reply.data);
      if (text.size() >= kBufferSize) return TextData("R");
      return TextData(text);
    }
    case Reply::Kind::Data:
      if (binary) {
        if (reply.data.size() > 255) return CountedData(Bytes{'R'});
        return CountedData(reply.data);
      }
      // Each byte takes two hex characters, so the check is on twice the data size.
      if (reply.data.size() * 2 >= kBufferSize) return TextData("R");
      return TextData(ToHex(reply.data));
  }
  // Kind::None leaves the buffer empty, which ParseAnswer reads back as none.
  return buffer;
}

}  // namespace tw::desfire

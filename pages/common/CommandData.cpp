/*
 * Collects a command's data either as ASCII text or as raw bytes, as the ascii_ flag selects, so
 * each builder appends to only one of the two. Build frames the text or counts the bytes, and the
 * free functions check the result against the buffer and the frame before sending it over the
 * connection.
 */
#include "pages/common/CommandData.h"

#include "readerlib/ReaderApi.h"
#include "session/LogSink.h"
#include "session/PageContext.h"
#include "session/TextValue.h"

namespace tw {

CommandData& CommandData::HexText(std::string_view text) {
  if (ascii_) {
    text_ += text;
  } else {
    // Hex is taken two characters at a time and an odd trailing character is dropped, so "ABC"
    // adds one byte from "AB".
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes_.push_back(HexPairValue(text.substr(i, 2)));
  }
  return *this;
}

CommandData& CommandData::ByteField(std::string_view text) {
  if (ascii_) {
    text_ += text;
  } else {
    bytes_.push_back(HexByteValue(text));
  }
  return *this;
}

CommandData& CommandData::Byte(std::uint8_t value) {
  if (ascii_) {
    // In ASCII mode a byte is appended as its hex text, not as the raw value.
    text_ += HexByteText(value);
  } else {
    bytes_.push_back(value);
  }
  return *this;
}

CommandData& CommandData::Character(char c) {
  if (ascii_) {
    text_ += c;
  } else {
    bytes_.push_back(static_cast<std::uint8_t>(c));
  }
  return *this;
}

bool CommandData::Fits() const {
  // Text must stay below kBufferSize characters, while raw data may hold up to 255 bytes.
  return ascii_ ? text_.size() < kBufferSize : bytes_.size() <= 255;
}

DataBuffer CommandData::Build() const { return ascii_ ? TextData(text_) : CountedData(bytes_); }

bool CommandFits(PageContext& context, std::string_view command, const CommandData& data) {
  // Data may fit the buffer and still not fit one frame with the family's command code; the
  // library would refuse such a frame without a word.
  if (data.Fits() && !IsCommandTooLong(context.Connection().SerialReader(), command, data.Build())) {
    return true;
  }
  context.Log().AppendLog(kCommandDataTooLong, kLogRed);
  return false;
}

bool SendPageCommand(PageContext& context, std::string_view command, const CommandData& data) {
  if (!CommandFits(context, command, data)) return false;
  context.Connection().Send(command, data.Build());
  return true;
}

}  // namespace tw

#include "pages/common/CommandData.h"

#include "session/LogSink.h"
#include "session/PageContext.h"
#include "session/TextValue.h"

namespace tw {

CommandData& CommandData::HexText(std::string_view text) {
  if (ascii_) {
    text_ += text;
  } else {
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
  return ascii_ ? text_.size() < kBufferSize : bytes_.size() <= 255;
}

DataBuffer CommandData::Build() const { return ascii_ ? TextData(text_) : CountedData(bytes_); }

bool SendPageCommand(PageContext& context, std::string_view command, const CommandData& data) {
  if (!data.Fits()) {
    context.Log().AppendLog(kDataTooLong, kLogRed);
    return false;
  }
  context.Connection().Send(command, data.Build());
  return true;
}

}  // namespace tw

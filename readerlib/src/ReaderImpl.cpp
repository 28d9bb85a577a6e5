/*
 * Reader turns a command name into one family's frame, writes it on its ReaderPort and reads the
 * answer back, with the family traits choosing register numbers, baud mask, status clearing and
 * the multiselect suffix. transceive wraps one send and one read in normal receive mode after
 * stale input is dropped, and the register helpers build on it. CreateReader picks
 * SwappedLineEndReader when the traits flag swapped line ends; that class repairs each answer
 * after the port has read it.
 */
#include "readerlib/src/ReaderImpl.h"

#include <algorithm>
#include <cstdio>

#include "readerlib/src/FrameBuilder.h"

namespace tw {

namespace {
constexpr int kMultiselectId = 20;
}  // namespace

Reader::Reader(ReaderPort& port, const FamilyTraits& traits, std::string version,
               std::uint8_t station)
    : firmwareVersion(std::move(version)), stationId(station), port_(port), traits_(traits) {}

void Reader::translateCommand(std::string& code, DataBuffer& data) {
  TranslateCommand(traits_.translation, port_.binaryProtocol != 0, code, data);
}

int Reader::sendCommand(std::string_view name, const DataBuffer& data) {
  return port_.writeFrame(buildFrame(name, data));
}

std::vector<std::uint8_t> Reader::buildFrame(std::string_view name, const DataBuffer& data) {
  std::string code(name);
  DataBuffer work = data;
  const bool binary = port_.binaryProtocol != 0;
  if (!binary) work[kBufferSize - 1] = 0;  // the caller's text may lack its terminator

  // A multiselect command gets a CR appended to its data. In binary the buffer is counted, so a
  // count of 3 puts 0x0D at work[4] and the count becomes 4; at 255 there is no room and nothing
  // is added.
  if (traits_.multiselectSuffix && LookupCommandId(name) == kMultiselectId) {
    if (binary) {
      if (work[0] < 255) {
        work[++work[0]] = 0x0D;
      }
    } else {
      std::string text(TextOf(work));
      work = TextData(text + "\r");
    }
  }

  translateCommand(code, work);

  // Only binary frames carry a station, and broadcast replaces it. ASCII frames carry the text
  // alone.
  return binary ? BuildBinaryFrame(broadcast ? kBroadcastStation : stationId, code, CountedOf(work))
                : BuildAsciiFrame(code, TextOf(work));
}

void Reader::readAnswer(DataBuffer& answer) {
  // Clearing first keeps an answer that brings no status from showing the status of an earlier
  // one.
  if (traits_.clearsStatusFirst) port_.lastStatus = kNoStatus;
  port_.readAnswer(answer);
}

void Reader::readAnswerTimeout(DataBuffer& answer, std::uint32_t ms) {
  if (traits_.clearsStatusFirst) port_.lastStatus = kNoStatus;
  port_.readAnswerFor(answer, ms);
}

void Reader::transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer,
                        std::optional<std::uint32_t> ms) {
  // The scope puts back the caller's receive mode on every return, including the early one when
  // nothing was written.
  NormalModeScope normal(port_);
  ClearData(answer);
  port_.discardStaleInput();
  // Nothing written, nothing to wait for: whatever came would belong to something else.
  if (sendCommand(name, data) <= 0) return;
  if (ms) {
    readAnswerTimeout(answer, *ms);
  } else {
    readAnswer(answer);
  }
}

DataBuffer Reader::registerData(std::initializer_list<std::uint8_t> bytes) const {
  if (port_.binaryProtocol) return CountedData(std::span(bytes.begin(), bytes.size()));
  return TextData(ToHex(std::span(bytes.begin(), bytes.size())));
}

std::uint8_t Reader::readRegister(int address) {
  DataBuffer answer{};
  transceive("read register", registerData({static_cast<std::uint8_t>(address)}), answer);
  // A binary answer is counted: answer[0] is the byte count and answer[1] the value. An empty
  // answer gives 0.
  if (port_.binaryProtocol) return answer[0] >= 1 ? answer[1] : 0;
  return HexPairValue(TextOf(answer));
}

void Reader::writeRegister(int address, std::uint8_t value) {
  DataBuffer answer{};
  transceive("write register", registerData({static_cast<std::uint8_t>(address), value}), answer);
}

void Reader::readIdentity() {
  if (!traits_.hasRegisters()) {
    stationId = 0;
    serialNumber = "N/A";
    return;
  }
  const bool binary = port_.binaryProtocol != 0;
  DataBuffer answer{};
  // Unlike the register helpers, this skips transceive, so stale input is kept and answers are
  // read in the port's current receive mode.
  sendCommand("read register", registerData({static_cast<std::uint8_t>(traits_.stationRegister)}));
  readAnswer(answer);
  if (binary) {
    // Only an answer of exactly one byte is taken as the station ID; any other length gives 0.
    stationId = answer[0] == 1 ? answer[1] : 0;
  } else {
    stationId = TextOf(answer).empty() ? 0 : HexPairValue(TextOf(answer));
  }

  serialNumber.clear();
  // Registers 0 to serialRegisterCount-1 are read in order. In binary each adds two hex digits; in
  // ASCII its text is appended as received.
  for (int reg = 0; reg < traits_.serialRegisterCount; ++reg) {
    sendCommand("read register", registerData({static_cast<std::uint8_t>(reg)}));
    readAnswer(answer);
    if (binary) {
      if (answer[0] > 0) serialNumber += ToHex(std::span(&answer[1], 1));
    } else {
      serialNumber += TextOf(answer);
    }
  }
}

void Reader::configureReader(const ReaderSetup& setup) {
  if (!traits_.hasRegisters()) return;
  writeRegister(traits_.stationRegister, setup.stationId);

  // The mask keeps the bits above the baud code: two code bits when the highest code is 3,
  // otherwise three. For example, 0x35 with mask 0xF8 and code 2 becomes 0x32.
  const std::uint8_t keepMask = traits_.highestBaudCode == 3 ? 0xFC : 0xF8;
  const std::uint8_t baud = readRegister(traits_.baudRegister);
  writeRegister(traits_.baudRegister,
                static_cast<std::uint8_t>((baud & keepMask) | BaudCodeFor(traits_, setup.baudRate)));

  std::uint8_t protocol = readRegister(traits_.protocolRegister);
  // Bit 1 is the framing flag; every other bit is written back unchanged.
  protocol = setup.binaryProtocol ? (protocol | 0x02) : (protocol & ~0x02);
  writeRegister(traits_.protocolRegister, protocol);

  sendCommand("reset", DataBuffer{});
}

void SwappedLineEndReader::readAnswer(DataBuffer& answer) {
  port().readAnswer(answer, {.swappedLineEnd = true});
  normalise(answer);
}

void SwappedLineEndReader::readAnswerTimeout(DataBuffer& answer, std::uint32_t ms) {
  port().readAnswerFor(answer, ms, {.swappedLineEnd = true});
  normalise(answer);
}

// This firmware ends its lines with LF CR (taken as line ends while assembling) and answers an
// unknown command with a bare "?" that no line end follows.
void SwappedLineEndReader::normalise(DataBuffer& answer) {
  auto& assembler = port().assembler();
  // In raw mode a CR LF is inserted after each '?' and each LF CR pair is swapped, so "A\n\r"
  // becomes "A\r\n". The search resumes two bytes on, past the pair just rewritten.
  if (port().receiveMode == kReceiveRaw) {
    std::string text;
    for (const std::uint8_t b : CountedOf(answer)) {
      text += static_cast<char>(b);
      if (b == '?') text += "\r\n";
    }
    for (std::size_t at = text.find("\n\r"); at != std::string::npos; at = text.find("\n\r", at + 2)) {
      text[at] = '\r';
      text[at + 1] = '\n';
    }
    answer = CountedData(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return;
  }
  // A bare "?" never completes a line, so an empty answer takes it from the front of the pending
  // text and leaves the rest pending.
  if (!TextOf(answer).empty()) return;
  const std::string pending = assembler.pendingText();
  if (!pending.empty() && pending.front() == '?') {
    answer = TextData("?");
    assembler.setPendingText(pending.substr(1));
  }
}

std::unique_ptr<Reader> CreateReader(FamilyId family, ReaderPort& port, std::string version,
                                     std::uint8_t station) {
  const FamilyTraits& traits = TraitsOf(family);
  if (traits.swappedLineEnds) {
    return std::make_unique<SwappedLineEndReader>(port, traits, std::move(version), station);
  }
  return std::make_unique<Reader>(port, traits, std::move(version), station);
}

}  // namespace tw

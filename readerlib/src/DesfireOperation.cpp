#include "readerlib/Desfire.h"

#include <mutex>

#include "readerlib/BlockCipher.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/desfire/DesfireEngine.h"

namespace tw {

namespace {

// The layer's requests as reader commands: "t" and "e" are sent as raw codes, so that no
// family translation touches them.
class ReaderLink final : public desfire::Link {
 public:
  explicit ReaderLink(Reader& reader) : reader_(reader) {}
  bool binary() const override { return reader_.port().binaryProtocol != 0; }
  std::string firmwareVersion() const override { return reader_.firmwareVersion; }
  desfire::Reply exchange(std::string_view code, std::span<const std::uint8_t> data) override {
    DataBuffer answer{};
    reader_.transceive(code, desfire::EncodeRequest(data, binary()), answer);
    return desfire::ParseAnswer(answer, binary());
  }

 private:
  Reader& reader_;
};

// The trace would show keys and challenges: it is off while an operation runs.
class TraceOff {
 public:
  explicit TraceOff(ReaderPort& port) : port_(port), saved_(port.traceOn) { port_.traceOn = false; }
  ~TraceOff() { port_.traceOn = saved_; }
  TraceOff(const TraceOff&) = delete;
  TraceOff& operator=(const TraceOff&) = delete;

 private:
  ReaderPort& port_;
  bool saved_;
};

}  // namespace

DataBuffer& DesfireOperation(Reader* reader, int operation, const DataBuffer& parameters,
                             DataBuffer& answer) {
  ClearData(answer);
  if (reader == nullptr) return answer;
  const bool binary = reader->port().binaryProtocol != 0;
  desfire::Bytes bytes;
  if (binary) {
    const auto counted = CountedOf(parameters);
    bytes.assign(counted.begin(), counted.end());
  } else if (!desfire::ParseHex(TextOf(parameters), bytes)) {
    answer = TextData("?");
    return answer;
  }
  const std::lock_guard lock(desfire::SessionMutex());
  TraceOff traceOff(reader->port());
  ReaderLink link(*reader);
  desfire::Engine engine(link, desfire::ProgramSession());
  const desfire::Reply reply = engine.run(operation, bytes);
  answer = desfire::EncodeAnswer(reply, binary);
  SecureWipe(bytes.data(), bytes.size());
  return answer;
}

}  // namespace tw

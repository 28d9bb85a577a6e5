#include "sim/src/AnswerEncoder.h"

#include "sim/src/FrameCodec.h"

namespace tw::sim {

namespace {

constexpr std::size_t kOverlongText = 600;

std::vector<std::uint8_t> binaryFrame(const ReaderAnswer& answer, const ReaderModel& model, Fault fault) {
  std::vector<std::uint8_t> data;
  if (model.statusPrefix()) data.push_back(answer.reply.status);
  data.insert(data.end(), answer.reply.data.begin(), answer.reply.data.end());
  if (fault == Fault::OverlongAnswer) data.resize(kMaxBinaryAnswer, 0x00);
  auto frame = encodeBinaryAnswer(data);
  switch (fault) {
    case Fault::BadChecksum: frame[frame.size() - 2] ^= 0x01; break;
    case Fault::WrongAddress: frame[1] = 0x01; break;
    case Fault::MissingEnd: frame.pop_back(); break;
    case Fault::NoiseBefore: {
      // A false start byte followed by a wrong address must not swallow the real frame.
      const std::vector<std::uint8_t> noise{0xFF, 0x00, 0x55, kStx, 0x7E, kEtx};
      frame.insert(frame.begin(), noise.begin(), noise.end());
      break;
    }
    case Fault::Truncated: frame.resize(frame.size() / 2); break;
    case Fault::None:
    case Fault::OverlongAnswer: break;
  }
  return frame;
}

std::vector<std::uint8_t> asciiLine(const ReaderAnswer& answer, const ReaderModel& model, Fault fault) {
  auto text = answer.reply.data;
  if (fault == Fault::OverlongAnswer && text.size() < kOverlongText) text.resize(kOverlongText, 'Z');
  if (fault == Fault::MissingEnd) return text;
  if (fault == Fault::Truncated) {
    text.resize(text.size() / 2);
    return text;
  }
  auto line = encodeAsciiAnswer(text, model.lineEnd());
  if (fault == Fault::NoiseBefore) {
    const std::vector<std::uint8_t> noise{'\r', '\n', '\n', '\r'};
    line.insert(line.begin(), noise.begin(), noise.end());
  }
  return line;
}

}  // namespace

std::vector<std::uint8_t> AnswerEncoder::encode(const ReaderAnswer& answer, const ReaderModel& model) {
  const Fault fault = takeFault();
  return answer.binary ? binaryFrame(answer, model, fault) : asciiLine(answer, model, fault);
}

void AnswerEncoder::setFault(Fault fault, unsigned count) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  remaining_ = fault == Fault::None ? 0 : count;
}

Fault AnswerEncoder::takeFault() {
  std::lock_guard lock(mutex_);
  if (remaining_ == 0) return Fault::None;
  --remaining_;
  return fault_;
}

}  // namespace tw::sim

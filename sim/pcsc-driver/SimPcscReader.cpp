#include "sim/pcsc-driver/SimPcscReader.h"


#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "sim/FirmwareFile.h"
#include "sim/ReaderModel.h"
#include "sim/ToolFiles.h"
#include "sim/pcsc-driver/EscapeMessage.h"

namespace tw::sim::pcsc {
namespace {

constexpr DWORD kTextControl = SCARD_CTL_CODE(2052);
constexpr DWORD kEscapeControl = SCARD_CTL_CODE(3100);
constexpr DWORD kReaderModeControl = SCARD_CTL_CODE(3209);
constexpr std::size_t kMaxFirmwareFile = 16 * 1024 * 1024;

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

DriverAnswer Failure(RESPONSECODE code) { return DriverAnswer{code, {}}; }

std::unique_ptr<ReaderModel> MakeModel(const DeviceState& state) {
  ReaderSpec spec;
  spec.version = state.version;
  spec.binary = true;
  spec.statusPrefix = false;
  spec.serial = state.serial;
  return std::make_unique<ReaderModel>(spec);
}

}  // namespace

SimPcscReader::SimPcscReader(std::string statePath)
    : statePath_(std::move(statePath)),
      state_(LoadDeviceState(statePath_)),
      protocol_(state_.protocol),
      model_(MakeModel(state_)) {
  Refresh();
}

SimPcscReader::~SimPcscReader() = default;

void SimPcscReader::Refresh() {
  state_ = LoadDeviceState(statePath_);
  ExpectFirmware();
  if (!state_.cardPresent) powered_ = false;
  // The reader's own commands ("s" select and the like) see the same card as the APDUs.
  if (state_.cardPresent && !modelHasCard_) {
    model_->placeCard(Card::classic(state_.uid, Card::factoryKey()));
    modelHasCard_ = true;
  } else if (!state_.cardPresent && modelHasCard_) {
    model_->removeCard();
    modelHasCard_ = false;
  }
}

RESPONSECODE SimPcscReader::Presence() {
  std::lock_guard lock(mutex_);
  Refresh();
  if (!state_.readerPresent) return IFD_NO_SUCH_DEVICE;
  return state_.cardPresent ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
}

DriverAnswer SimPcscReader::Power(DWORD action) {
  std::lock_guard lock(mutex_);
  Refresh();
  if (!state_.readerPresent) return Failure(IFD_NO_SUCH_DEVICE);
  switch (action) {
    case IFD_POWER_DOWN:
      powered_ = false;
      return {};
    case IFD_POWER_UP:
    case IFD_RESET:
      if (!state_.cardPresent) return Failure(IFD_ERROR_POWER_ACTION);
      powered_ = true;
      return DriverAnswer{IFD_SUCCESS, state_.atr};
    default:
      return Failure(IFD_NOT_SUPPORTED);
  }
}

std::vector<std::uint8_t> SimPcscReader::Atr() {
  std::lock_guard lock(mutex_);
  return powered_ ? state_.atr : std::vector<std::uint8_t>{};
}

RESPONSECODE SimPcscReader::SetProtocol(DWORD protocol) {
  std::lock_guard lock(mutex_);
  return protocol == SCARD_PROTOCOL_T0 || protocol == SCARD_PROTOCOL_T1
             ? IFD_SUCCESS
             : IFD_PROTOCOL_NOT_SUPPORTED;
}

void SimPcscReader::ExpectFirmware() {
  if (state_.firmwarePath == firmwarePath_ && state_.firmwareKey == firmwareKey_) return;
  firmwarePath_ = state_.firmwarePath;
  firmwareKey_ = state_.firmwareKey;
  if (firmwarePath_.empty() || firmwareKey_.size() != 16) return;
  // A refused file leaves the bootloader as it was: every upload frame answered "X".
  const ToolInput file = readToolInput(firmwarePath_, kMaxFirmwareFile, "firmware file");
  if (!file.bytes) return;
  FirmwareKey key{};
  std::copy(firmwareKey_.begin(), firmwareKey_.end(), key.begin());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes->data());
  model_->expectFirmware(std::span<const std::uint8_t>(bytes, file.bytes->size()), key);
}

DriverAnswer SimPcscReader::Control(DWORD controlCode, std::span<const std::uint8_t> input) {
  std::lock_guard lock(mutex_);
  Refresh();
  if (!state_.readerPresent) return Failure(IFD_NO_SUCH_DEVICE);
  char code[32];
  std::snprintf(code, sizeof code, "control %08lX", static_cast<unsigned long>(controlCode));
  RecordRequest(code, input);

  if (controlCode == kTextControl && protocol_ == ControlProtocol::Text) return TextRequest(input);
  if (controlCode == kEscapeControl && protocol_ == ControlProtocol::Escape)
    return EscapeRequest(input);
  if (controlCode == kReaderModeControl && protocol_ == ControlProtocol::Escape)
    return ReaderMode(input);
  return Failure(IFD_ERROR_NOT_SUPPORTED);
}

DriverAnswer SimPcscReader::RunCommand(std::span<const std::uint8_t> code,
                                       std::span<const std::uint8_t> data) {
  const std::string_view codeText(reinterpret_cast<const char*>(code.data()), code.size());
  const std::optional<Reply> reply = model_->execute(codeText, data, true);
  // A silent reader gives an empty answer rather than stalling the client.
  if (!reply) return {};
  return DriverAnswer{IFD_SUCCESS, reply->data};
}

DriverAnswer SimPcscReader::TextRequest(std::span<const std::uint8_t> input) {
  std::size_t colon = 0;
  while (colon < input.size() && input[colon] != ':') ++colon;
  if (colon == input.size()) return RunCommand(input, {});
  return RunCommand(input.first(colon), input.subspan(colon + 1));
}

DriverAnswer SimPcscReader::EscapeRequest(std::span<const std::uint8_t> input) {
  const std::optional<pcsc::EscapeRequest> request = ParseEscapeRequest(input);
  if (!request) {
    const std::uint8_t sequence = input.size() > 6 ? input[6] : 0;
    return DriverAnswer{IFD_SUCCESS, BuildEscapeRejection(sequence)};
  }
  // Escape payloads carry no separator: the firmware knows where its codes end.
  const std::span<const std::uint8_t> command = request->command;
  std::size_t codeLength = model_->codeLength(command, true);
  if (codeLength == 0) {
    while (codeLength < command.size() && command[codeLength] >= 'a' && command[codeLength] <= 'z')
      ++codeLength;
  }
  const DriverAnswer answer = RunCommand(command.first(codeLength), command.subspan(codeLength));
  return DriverAnswer{IFD_SUCCESS,
                      BuildEscapeAnswer(request->sequence, answer.bytes, state_.escapeFault)};
}

DriverAnswer SimPcscReader::ReaderMode(std::span<const std::uint8_t> input) {
  if (input.size() != 4) return Failure(IFD_ERROR_NOT_SUPPORTED);
  const std::uint32_t value = static_cast<std::uint32_t>(input[0]) |
                              static_cast<std::uint32_t>(input[1]) << 8 |
                              static_cast<std::uint32_t>(input[2]) << 16 |
                              static_cast<std::uint32_t>(input[3]) << 24;
  if (value > 1) return Failure(IFD_ERROR_NOT_SUPPORTED);
  return DriverAnswer{IFD_SUCCESS, {input.begin(), input.end()}};
}

DriverAnswer SimPcscReader::Transmit(std::span<const std::uint8_t> apdu) {
  std::lock_guard lock(mutex_);
  Refresh();
  if (!state_.readerPresent) return Failure(IFD_NO_SUCH_DEVICE);
  RecordRequest("transmit", apdu);
  if (!state_.cardPresent) return Failure(IFD_ICC_NOT_PRESENT);
  return DriverAnswer{IFD_SUCCESS, card_.Respond(apdu, state_.uid)};
}

void SimPcscReader::RecordRequest(const std::string& what,
                                  std::span<const std::uint8_t> bytes) const {
  if (statePath_.empty()) return;
  const std::string path = statePath_ + ".last";
  const std::string temporary = path + ".tmp";
  const std::string line = what + ' ' + Hex(bytes) + '\n';
  // pcscd runs as root: never write through a link someone planted beside the state file.
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace tw::sim::pcsc

/*
 * Drives a firmware update from file to reader. LoadFirmware reads an encrypted file, derives a
 * key from the asked password and prepares the upload, either in the reader library (serial) or in
 * the PcscUpload state (PC/SC), leaving a chunk count that enables Start Update. StartUpdate
 * pauses the Terminal tick and builds an Exchange for the current connection. RunUpdate then asks
 * the version, activates the bootloader with a PIN when normal firmware answers, waits for the
 * bootloader and sends chunks until a final status, restoring what Exchange::Begin changed on each
 * stop.
 */
#include "firmware/FirmwareLogic.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "readerlib/BlockCipher.h"
#include "readerlib/DataBuffer.h"
#include "readerlib/FirmwareFile.h"
#include "readerlib/InputFile.h"
#include "readerlib/ReaderApi.h"
#include "registers/RegisterTables.h"
#include "session/BuiltInDefaults.h"
#include "session/FamilyCode.h"

namespace tw {

namespace msg = firmware_messages;

namespace {

// Size of the leading block that only checks the key; the encrypted payload starts after it, which
// is why PC/SC positions start at 8.
constexpr std::size_t kCheckBlockSize = 8;
constexpr std::size_t kCipherBlock = 8;
constexpr int kTripleDesFlags = 4;
constexpr std::uint32_t kProbeTimeoutMs = 100;
constexpr std::chrono::milliseconds kActivationPause{2000};
// WaitForBootloader asks "v" at most this many times, with no pause between tries.
constexpr int kBootloaderVersionTries = 11;
// A PC/SC chunk is sent again while it gets no answer, at most this many times in all.
constexpr int kChunkSends = 6;
// PIN length accepted by IsPinText; it also sizes the ASCII activation buffer.
constexpr std::size_t kPinDigits = 8;
constexpr std::uint8_t kProbe = 0xFF;
constexpr std::uint8_t kActivate = 0x02;
constexpr std::uint8_t kAskBootloaderVersion = 0x03;
// Written over PC/SC before the activation, to the family's baud-rate register.
constexpr std::uint8_t kPcscBootloaderRegisterValue = 0x06;
constexpr std::uint8_t kFirstFrameMarker = 0x06;
constexpr std::array<std::uint8_t, 7> kHeaderPattern{0xA3, 0x19, 0x5E, 0x0C, 0x77, 0xD2, 0x46};

// A "v" answer beginning "Bootloader" means the bootloader runs; any other non-empty answer is
// taken as normal firmware.
bool IsBootloaderText(std::string_view text) { return text.starts_with("Bootloader"); }

// Exactly 8 hex digits in either case: "1a2B3c4D" passes, while "1A2B3C4" (7 digits) and
// "1A2B3C4G" fail.
bool IsPinText(std::string_view pin) {
  return pin.size() == kPinDigits &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

void ShowError(FirmwareDialogs& dialogs, std::string_view text, std::string_view title) {
  dialogs.ShowMessage({text, title, MessageIcon::kError});
}

// Among tab-0 entries that list the family, returns the address of the first slot-1 register. It
// returns nullopt when there is none, and then PrepareActivation writes nothing.
std::optional<std::uint8_t> BaudRegisterOf(FirmwareFamily family) {
  for (const RegisterTabRow& tab : RegisterTables::RegisterTabs()) {
    if (tab.tab != 0 || !tab.families.Contains(family)) continue;
    for (const RegisterRow& row : tab.registers) {
      if (row.slot == 1) return row.address;
    }
  }
  return std::nullopt;
}

}  // namespace

// ---- SecretText -----------------------------------------------------------------------------

SecretText::~SecretText() { SecureWipe(text_.data(), text_.size()); }

// The previous text is wiped before copying, so a shorter new value leaves no old characters
// behind. A 70-character text keeps its first 64 and returns false.
bool SecretText::Assign(std::string_view text) {
  SecureWipe(text_.data(), text_.size());
  size_ = std::min(text.size(), text_.size());
  std::memcpy(text_.data(), text.data(), size_);
  return size_ == text.size();
}

// ---- the transport of one update ------------------------------------------------------------

// One update's talk with the reader: the serial line through the reader library, or a PC/SC
// reader through its control requests. Holds what the update changed, to give it back.
class FirmwareLogic::Exchange {
 public:
  // The connection kind is fixed here, once per update. Only kDeviceOtherPcsc takes the PC/SC
  // path; any other type talks through the serial reader.
  Exchange(FirmwareLogic& page) : page_(page), connection_(page.connection_) {
    pcsc_ = connection_.DeviceType() == kDeviceOtherPcsc;
    ascii_ = connection_.IsAscii();
  }

  bool Pcsc() const { return pcsc_; }

  // Must run before any request. PC/SC gets reader mode 0 and no status polling; the serial port
  // gets normal receive mode, with the previous mode kept for Restore.
  void Begin() {
    if (pcsc_) {
      if (PcscConnection* pcsc = connection_.Pcsc()) pcsc->PcscControlValue(kReaderModeFunction, 0);
      page_.host_.StopPcscPolling();
    } else {
      savedMode_ = GetReceiveMode(connection_.SerialPort());
      SetReceiveMode(connection_.SerialPort(), kReceiveNormal);
    }
  }

  // Gives back the receive mode, or the reader mode and the status polling.
  void Restore() {
    if (pcsc_) {
      if (PcscConnection* pcsc = connection_.Pcsc()) pcsc->PcscControlValue(kReaderModeFunction, 1);
      page_.host_.StartPcscPolling();
    } else {
      SetReceiveMode(connection_.SerialPort(), savedMode_);
    }
  }

  // The answer to "v" as text: empty when none came.
  std::string Version() {
    if (pcsc_) return Text(Control("v", {}));
    DataBuffer answer{};
    return Text(Transceive(connection_.SerialReader(), "v", DataBuffer{}, answer));
  }

  // "%" with FFh: one "?" (and, on a serial line, nothing after it) says the firmware can start
  // its bootloader.
  bool Probe() {
    const std::vector<std::uint8_t> probe{kProbe};
    if (pcsc_) return Text(Control("%", probe)) == "?";
    DataBuffer answer{};
    TransceiveTimeout(connection_.SerialReader(), "%", DataOf(probe), answer, kProbeTimeoutMs);
    if (Text(answer) != "?") return false;
    DataBuffer more{};
    // A second read that starts with "?" fails the probe; only a quiet line is flushed and counted
    // as passed.
    ReadAnswerTimeout(connection_.SerialReader(), more, kProbeTimeoutMs);
    if (Text(more).starts_with("?")) return false;
    FlushPort(connection_.SerialPort());
    return true;
  }

  // PC/SC: the baud-rate register of the reader's family, set for the bootloader.
  void PrepareActivation() {
    if (!pcsc_) return;
    // A family with no such register skips the write, and the activation goes ahead anyway.
    if (const auto address = BaudRegisterOf(connection_.FamilyCode())) {
      const std::vector<std::uint8_t> data{*address, kPcscBootloaderRegisterValue};
      Control("wp", data);
    }
  }

  bool Activate(std::string_view pin) {
    std::vector<std::uint8_t> data{kActivate};
    // Each pair of PIN characters becomes one byte, so an 8-digit PIN gives kActivate followed by
    // four bytes.
    for (std::size_t i = 0; i + 1 < pin.size(); i += 2) data.push_back(HexPairValue(pin.substr(i, 2)));
    bool activated = false;
    if (pcsc_) {
      activated = Text(Control("%", data)) == "BL";
    } else {
      // The byte trace would hold the PIN: what it holds so far goes to the log now, and the
      // activation's own lines are dropped below.
      if (std::string trace = TakeDebugTrace(connection_.SerialReader()); !trace.empty()) {
        page_.log_.AppendLog(trace, kLogGrey);
      }
      DataBuffer request{};
      if (ascii_) {
        // ASCII framing sends the PIN as typed after "02", using 2 + 8 = 10 of the 11 elements;
        // the buffer is wiped once the request is built.
        std::array<char, 1 + 2 + kPinDigits> text{'0', '2'};
        std::memcpy(text.data() + 2, pin.data(), pin.size());
        request = TextData({text.data(), 2 + pin.size()});
        SecureWipe(text.data(), text.size());
      } else {
        request = CountedData(data);
      }
      DataBuffer answer{};
      activated = Text(TransceiveTimeout(connection_.SerialReader(), "%", request, answer, kProbeTimeoutMs)) == "BL";
      // The request, the trace taken after the exchange and the byte copy all held the PIN, so
      // each is wiped before returning.
      SecureWipe(request.data(), request.size());
      std::string trace = TakeDebugTrace(connection_.SerialReader());
      SecureWipe(trace.data(), trace.size());
    }
    SecureWipe(data.data(), data.size());
    return activated;
  }

  // The bootloader talks binary framing only.
  void SwitchToBootloaderFraming() {
    if (pcsc_) return;
    SetBinaryProtocol(connection_.SerialPort(), 1);
    // From here on, DataOf and Text use counted binary data instead of hex text.
    ascii_ = false;
    page_.host_.FramingSwitchedToBinary();
    SetReceiveMode(connection_.SerialPort(), kReceiveNormal);
  }

  void RestartReader() {
    if (!pcsc_) ResetReader(connection_.SerialReader());
  }

  // Stops at the first bootloader answer; an empty answer counts as a failed try.
  bool WaitForBootloader() {
    for (int i = 0; i < kBootloaderVersionTries; ++i) {
      if (IsBootloaderText(Version())) return true;
    }
    return false;
  }

  // Restarts the upload from the first chunk after the check block; on a serial line the library
  // rewinds its own upload state.
  void Rewind() {
    if (pcsc_) {
      page_.RewindPcsc();
    } else {
      RewindUpload();
    }
  }

  // Returns the status of one chunk; RunUpdate keeps calling while it is kUploadChunkAccepted.
  std::uint8_t NextChunk() { return pcsc_ ? page_.SendNextPcscChunk() : SendNextChunk(connection_.SerialReader()); }

  // After a successful update: the reader restarts with its new firmware.
  void Finish(FirmwareDialogs& dialogs) {
    // PC/SC sends "x" before the register defaults and the notice, and restores polling last. On a
    // serial line the receive mode is given back before the host reopens the reader.
    if (pcsc_) {
      Control("x", {});
      page_.host_.ShowRegisterDefaults();
      dialogs.ShowMessage({msg::kPcscNotice, msg::kPcscTitle, MessageIcon::kInformation});
      Restore();
    } else {
      Restore();
      page_.host_.ReopenReader();
    }
  }

 private:
  // A failing control call and an empty answer both give an empty vector, which Text turns into an
  // empty string.
  std::vector<std::uint8_t> Control(std::string_view code, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> answer(kControlAnswerSize);
    std::size_t length = 0;
    if (connection_.PcscControl(code, data, answer, length) != 0) length = 0;
    answer.resize(length);
    return answer;
  }

  // ASCII framing carries bytes as hex text and binary framing as counted data; Text reads answers
  // back the same way.
  DataBuffer DataOf(std::span<const std::uint8_t> bytes) const {
    return ascii_ ? TextData(ToHex(bytes)) : CountedData(bytes);
  }

  std::string Text(const DataBuffer& answer) const {
    if (ascii_) return std::string(TextOf(answer));
    const auto bytes = CountedOf(answer);
    return {bytes.begin(), bytes.end()};
  }
  // Control answers may be zero-padded, so the text ends at the first zero byte.
  static std::string Text(const std::vector<std::uint8_t>& bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return {bytes.begin(), end};
  }

  FirmwareLogic& page_;
  ReaderConnection& connection_;
  bool pcsc_ = false;
  bool ascii_ = false;
  // Used only on the serial path; Begin overwrites it before Restore reads it.
  std::uint8_t savedMode_ = kReceiveCollect;
};

// ---- the page -------------------------------------------------------------------------------

FirmwareLogic::FirmwareLogic(ReaderConnection& connection, LogSink& log, TerminalTick& terminal,
                             FirmwareHost& host)
    : connection_(connection), log_(log), terminal_(terminal), host_(host) {}

// Ends a serial upload and wipes both PC/SC keys when the logic goes.
FirmwareLogic::~FirmwareLogic() { Forget(); }

void FirmwareLogic::SetDefaults() {
  writeProgramMemory_ = true;
  writeEeprom_ = true;
}

void FirmwareLogic::Forget() {
  // The library's upload refers to the image: it goes first.
  if (chunks_ > 0 && !preparedForPcsc_) EndUpload();
  // The keys are wiped even when nothing was loaded. Setting chunks_ to 0 is what makes
  // HasFirmware false afterwards.
  SecureWipe(pcsc_.key.data(), pcsc_.key.size());
  SecureWipe(pcsc_.savedKey.data(), pcsc_.savedKey.size());
  image_.clear();
  image_.shrink_to_fit();
  path_.clear();
  chunks_ = 0;
}

FirmwareControls FirmwareLogic::UpdateForReader() {
  // Any non-serial type counts as PC/SC here. Switching between serial and PC/SC drops a prepared
  // file, while switching between two serial readers keeps it.
  const bool pcsc = connection_.DeviceType() != kDeviceSerial;
  if (chunks_ > 0 && pcsc != preparedForPcsc_) Forget();
  return Controls();
}

FirmwareControls FirmwareLogic::Controls() const {
  FirmwareControls controls;
  // A closed connection or a kDeviceMakerPcsc reader leaves every control off and only clears the
  // progress bar.
  if (!connection_.IsOpen() || connection_.DeviceType() == kDeviceMakerPcsc) {
    controls.clearProgress = true;
    return controls;
  }
  const FirmwareFamily family = connection_.FamilyCode();
  controls.loadFirmware = !running_;
  // Only the Zwyn2 and Plenivox1 families offer Get Bootloader Version; every control is off while
  // an update runs.
  controls.bootloaderVersion = !running_ && (family == FirmwareFamily::Zwyn2 || family == FirmwareFamily::Plenivox1);
  controls.startUpdate = !running_ && HasFirmware();
  controls.writeEeprom = !running_ && HasFirmware();
  return controls;
}

bool FirmwareLogic::LoadFirmware(const std::string& path, FirmwareDialogs& dialogs) {
  // Any earlier file is dropped first, so a failed load leaves none loaded.
  Forget();
  InputFile file = ReadInputFile(path, kFirmwareMaxFileSize);
  if (!file.ok()) {
    const std::string problem = std::string(msg::kCannotOpen) + " " + InputFileProblem(file, path, "firmware file");
    ShowError(dialogs, problem, msg::kErrorTitle);
    return false;
  }

  SecretText password;
  if (!dialogs.AskPassword(password)) return false;
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  // A password that yields no key is reported with the header-mismatch message, the same message
  // as a wrong key found during preparation.
  if (!FirmwareKeyFromPassword(password.View(), key)) {
    ShowError(dialogs, PrepareUploadMessage(kPrepareHeaderMismatch), msg::kErrorTitle);
    return false;
  }

  // A file that ends inside a chunk is refused here: an upload of it could only end half-way.
  const FirmwareLayout layout = CheckFirmwareLayout(file.bytes.size());
  if (layout == FirmwareLayout::kPartialChunk || layout == FirmwareLayout::kTooLarge) {
    SecureWipe(key.data(), key.size());
    ShowError(dialogs, FirmwareLayoutMessage(layout), msg::kErrorTitle);
    return false;
  }

  image_ = std::move(file.bytes);
  // Bit 0 selects the EEPROM and bit 1 program memory. Both boxes give 03h; program memory alone
  // gives 02h.
  const std::uint8_t flags =
      static_cast<std::uint8_t>((writeEeprom_ ? 0x01 : 0) | (writeProgramMemory_ ? 0x02 : 0));
  // Remembered so UpdateForReader can tell when the connection kind changed after the preparation.
  preparedForPcsc_ = connection_.DeviceType() != kDeviceSerial;
  const int result = preparedForPcsc_
                         ? PreparePcsc(key, flags)
                         : PrepareUpload(connection_.SerialReader(), reinterpret_cast<const std::uint8_t*>(image_.data()),
                                         image_.size(), key, flags);
  SecureWipe(key.data(), key.size());
  // A positive result is the chunk count. Zero or a negative code is a failure, and the serial
  // upload state is ended before the image goes.
  if (result <= 0) {
    if (!preparedForPcsc_) EndUpload();
    image_.clear();
    ShowError(dialogs, PrepareUploadMessage(result), msg::kErrorTitle);
    return false;
  }
  chunks_ = result;
  path_ = path;
  // The bar spans the chunk count: 100 chunks give 0..100, one step per accepted chunk.
  dialogs.SetProgressRange(chunks_);
  dialogs.SetProgress(0);
  return true;
}

// Checks the key by decrypting the first 8 bytes and comparing the first seven with
// kHeaderPattern. On a match it sets up the PC/SC state and returns the number of whole chunks
// after the check block; a file of 8 bytes plus three and a half chunks gives 3.
int FirmwareLogic::PreparePcsc(std::span<const std::uint8_t, kFirmwareKeySize> key, std::uint8_t flags) {
  if (!connection_.IsOpen() || connection_.DeviceType() != kDeviceOtherPcsc) return kPrepareNothingToUpload;
  if (connection_.Pcsc() == nullptr) return kPrepareNoReader;
  // The file needs the check block plus at least one more block.
  if (image_.size() < 2 * kCheckBlockSize) return kPrepareNothingToUpload;
  std::copy(key.begin(), key.end(), pcsc_.key.begin());
  // savedKey and savedFlags let RewindPcsc restart the decryption from the beginning.
  std::copy(key.begin(), key.end(), pcsc_.savedKey.begin());
  std::array<std::uint8_t, kCipherBlock> check{};
  CipherBackward(kTripleDesFlags, pcsc_.key, reinterpret_cast<const std::uint8_t*>(image_.data()),
                 static_cast<int>(kCipherBlock), check.data());
  const bool matches = std::equal(kHeaderPattern.begin(), kHeaderPattern.end(), check.begin());
  SecureWipe(check.data(), check.size());
  if (!matches) return kPrepareHeaderMismatch;
  pcsc_.position = kCheckBlockSize;
  pcsc_.flags = pcsc_.savedFlags = flags;
  pcsc_.firstChunk = true;
  return static_cast<int>((image_.size() - kCheckBlockSize) / kUploadChunkSize);
}

// Must run before the first chunk of each update. SendNextPcscChunk changes the key with every
// block, so a second update without the rewind would decrypt with a spent key.
void FirmwareLogic::RewindPcsc() {
  pcsc_.key = pcsc_.savedKey;
  pcsc_.position = kCheckBlockSize;
  pcsc_.flags = pcsc_.savedFlags;
  pcsc_.firstChunk = true;
}

std::uint8_t FirmwareLogic::SendNextPcscChunk() {
  if (connection_.Pcsc() == nullptr) return kUploadNoReader;
  std::vector<std::uint8_t> answer(kControlAnswerSize);
  std::size_t length = 0;
  // A readable version that is not the bootloader's stops the upload; a failed or empty answer
  // lets the chunk go ahead.
  if (connection_.PcscControl("v", {}, answer, length) == 0 && length > 0) {
    const std::string_view version(reinterpret_cast<const char*>(answer.data()), length);
    if (!IsBootloaderText(version)) return kUploadNoBootloader;
  }

  std::array<std::uint8_t, kUploadChunkSize> chunk{};
  const auto* image = reinterpret_cast<const std::uint8_t*>(image_.data());
  // After each decrypted block, the key's first half is XORed with its second half, and the second
  // half with the plain block. Blocks must therefore be decrypted strictly in file order.
  for (std::size_t block = 0; block < kUploadChunkSize; block += kCipherBlock) {
    // A block that would run past the end of the file stops the upload with kUploadEndOfData.
    if (pcsc_.position + kCipherBlock > image_.size()) {
      SecureWipe(chunk.data(), chunk.size());
      return kUploadEndOfData;
    }
    std::uint8_t* plain = chunk.data() + block;
    CipherBackward(kTripleDesFlags, pcsc_.key, image + pcsc_.position, static_cast<int>(kCipherBlock), plain);
    for (std::size_t j = 0; j < kCipherBlock; ++j) {
      pcsc_.key[j] ^= pcsc_.key[j + kCipherBlock];
      pcsc_.key[j + kCipherBlock] ^= plain[j];
    }
    pcsc_.position += kCipherBlock;
  }
  // This path marks every first frame 06h: the driver cannot write the EEPROM data.
  if (pcsc_.firstChunk) {
    chunk[0] = kFirstFrameMarker;
    pcsc_.firstChunk = false;
  }

  // The first decrypted byte becomes the control code, and the next kUploadFrameDataSize - 1 bytes
  // become its data.
  const std::string_view code(reinterpret_cast<const char*>(chunk.data()), 1);
  const std::span<const std::uint8_t> data(chunk.data() + 1, kUploadFrameDataSize - 1);
  length = 0;
  // Retries only while no answer came; a failing control call counts as no answer.
  for (int send = 0; send < kChunkSends && length == 0; ++send) {
    if (connection_.PcscControl(code, data, answer, length) != 0) length = 0;
  }
  SecureWipe(chunk.data(), chunk.size());
  if (length == 0) return kUploadNoResponse;
  // The bootloader answers with one letter: R when the update is complete, W for an accepted
  // chunk, and E, F or X for update, frame and firmware-type errors.
  if (length != 1) return kUploadUnknownAnswer;
  switch (answer[0]) {
    case 'R': return kUploadComplete;
    case 'W': return kUploadChunkAccepted;
    case 'E': return kUploadUpdateError;
    case 'F': return kUploadFrameError;
    case 'X': return kUploadWrongFirmwareType;
    default: return kUploadUnknownAnswer;
  }
}

int FirmwareLogic::StartUpdate(FirmwareDialogs& dialogs) {
  // Returns -1 with no message when an update is already running or no file is loaded.
  if (running_ || !HasFirmware()) return -1;
  if (!writeProgramMemory_ && !writeEeprom_) {
    dialogs.ShowMessage({msg::kNothingToUpdate, msg::kUpdateTitle, MessageIcon::kInformation});
    return -1;
  }
  if (!dialogs.ConfirmUpdate()) return -1;

  // The pause object is held for the whole update, up to whichever return is taken.
  const TerminalPause pause(terminal_);
  // While running_ is set, Controls offers no button.
  running_ = true;
  Exchange exchange(*this);
  const int result = RunUpdate(dialogs, exchange);
  running_ = false;
  return result;
}

int FirmwareLogic::RunUpdate(FirmwareDialogs& dialogs, Exchange& exchange) {
  exchange.Begin();
  dialogs.SetProgress(0);

  // An empty or bootloader answer means normal firmware is not running, so the reader skips
  // activation and is reset instead on a serial line.
  const std::string version = exchange.Version();
  if (!version.empty() && !IsBootloaderText(version)) {
    if (!exchange.Probe()) {
      dialogs.ShowMessage({msg::kNoFirmwareUpdate, msg::kUpdateTitle, MessageIcon::kInformation});
      exchange.Restore();
      return -1;
    }
    SecretText pin;
    // The PIN dialog starts from the preset value.
    pin.Assign(BootloaderPinPreset());
    if (!dialogs.AskPin(pin)) {
      exchange.Restore();
      return -1;
    }
    // A PIN that is not 8 hex digits cannot open the bootloader: nothing is sent.
    const bool activated = IsPinText(pin.View()) && (exchange.PrepareActivation(), exchange.Activate(pin.View()));
    if (!activated) {
      ShowError(dialogs, msg::kActivationFailed, msg::kErrorTitle);
      exchange.Restore();
      return -1;
    }
    dialogs.Wait(kActivationPause);
    exchange.SwitchToBootloaderFraming();
  } else {
    exchange.RestartReader();
  }

  // Reached both after an activation and after a reset; a reader that never answers "Bootloader"
  // stops the update before any chunk is sent.
  if (!exchange.WaitForBootloader()) {
    ShowError(dialogs, msg::kNoBootloader, msg::kUpdateTitle);
    exchange.Restore();
    return -1;
  }

  exchange.Rewind();
  std::uint8_t status = kUploadChunkAccepted;
  int sent = 0;
  while ((status = exchange.NextChunk()) == kUploadChunkAccepted) dialogs.SetProgress(++sent);

  // Any final status other than kUploadComplete is shown and returned as it is, after the
  // connection is restored.
  if (status != kUploadComplete) {
    ShowError(dialogs, UploadResultMessage(status), msg::kUpdateTitle);
    exchange.Restore();
    return status;
  }
  dialogs.ShowMessage({UploadResultMessage(status), msg::kUpdateTitle, MessageIcon::kInformation});
  exchange.Finish(dialogs);
  return status;
}

void FirmwareLogic::GetBootloaderVersion() {
  const TerminalPause pause(terminal_);
  // On PC/SC, the raw answer to "%" with 03h goes straight to the log in black, and is empty when
  // the request fails.
  if (connection_.DeviceType() == kDeviceOtherPcsc) {
    std::vector<std::uint8_t> answer(kControlAnswerSize);
    std::size_t length = 0;
    const std::vector<std::uint8_t> data{kAskBootloaderVersion};
    if (connection_.PcscControl("%", data, answer, length) != 0) length = 0;
    log_.AppendLog(std::span<const std::uint8_t>(answer.data(), length), kLogBlack);
    return;
  }
  // On a serial line, a reader already in its bootloader is asked "v", and any other is sent "%"
  // with 03h in the current framing. Nothing is read back here.
  if (IsBootloaderText(GetFirmwareVersion(connection_.SerialReader()))) {
    connection_.Send("v", DataBuffer{});
    return;
  }
  const std::vector<std::uint8_t> data{kAskBootloaderVersion};
  connection_.Send("%", connection_.IsAscii() ? TextData(ToHex(data)) : CountedData(data));
}

// Stored as 1 or 0. LoadSection treats any non-zero value as checked and leaves a box unchanged
// when its key is missing.
void FirmwareLogic::StoreSection(SettingsWriter& out) const {
  out.WriteDecimal("WriteProgramMemory", writeProgramMemory_ ? 1 : 0);
  out.WriteDecimal("WriteEEPROM", writeEeprom_ ? 1 : 0);
}

void FirmwareLogic::LoadSection(const SettingsSection& section) {
  if (const auto value = section.Decimal("WriteProgramMemory")) writeProgramMemory_ = *value != 0;
  if (const auto value = section.Decimal("WriteEEPROM")) writeEeprom_ = *value != 0;
}

}  // namespace tw

// The Firmware page without its widgets: loading an encrypted firmware file (.efw), updating
// the reader's firmware through its bootloader over a serial line or a PC/SC reader of the
// neutral kind, asking the bootloader's version, and the page's settings section.
//
// An update is the one operation that can brick a reader, so every step that can fail stops
// before the next one is sent, and every stop restores what the update had changed (receive
// mode, Terminal tick, PC/SC status polling). Only a successful activation is left in place:
// the reader then stays in its bootloader until an update succeeds or it is reset.
//
// The password and the PIN only ever live in SecretText buffers that are wiped when they go;
// they are never written to the log or a trace.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "readerlib/Bootloader.h"
#include "session/LogSink.h"
#include "session/ReaderConnection.h"
#include "session/SettingsSectionOwner.h"
#include "session/TerminalPause.h"

namespace tw {

// A password or PIN as the user typed it, wiped when it goes.
class SecretText {
 public:
  static constexpr std::size_t kCapacity = 64;
  SecretText() = default;
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  // Keeps at most kCapacity characters; returns false when `text` was longer.
  bool Assign(std::string_view text);
  std::string_view View() const { return {text_.data(), size_}; }

 private:
  std::array<char, kCapacity> text_{};
  std::size_t size_ = 0;
};

enum class MessageIcon { kInformation, kError };

struct FirmwareMessage {
  std::string_view text;
  std::string_view title;
  MessageIcon icon = MessageIcon::kInformation;
};

// The page's messages, as the user sees them.
namespace firmware_messages {
inline constexpr std::string_view kUpdateTitle = "Firmware update";
inline constexpr std::string_view kErrorTitle = "Error";
inline constexpr std::string_view kPcscTitle = "Firmware update with PC/SC";
inline constexpr std::string_view kCannotOpen = "Unable to open specified file!";
inline constexpr std::string_view kNothingToUpdate = "Nothing to update!";
inline constexpr std::string_view kConfirm = "Do you really want to update the firmware?";
inline constexpr std::string_view kNoFirmwareUpdate = "Reader does not support Firmware update!";
inline constexpr std::string_view kActivationFailed =
    "Error activating Bootloader!\r\nBe sure the PIN Code is correct!";
inline constexpr std::string_view kNoBootloader = "Can not find any valid Bootloader device!";
inline constexpr std::string_view kPcscNotice =
    "With the PC/SC driver it is not possible to update the EEPROM settings.\n\nIf there any "
    "changes on register default values or any additional registers available,\nensure that "
    "the register settings are set correctly otherwise the reader may not work proberly!";
}  // namespace firmware_messages

// What the page asks the user, and how it shows its progress. The window implements it with
// its dialogs and progress bar; the command line with its terminal and files.
class FirmwareDialogs {
 public:
  virtual ~FirmwareDialogs() = default;
  // "Enter Password": false for Cancel.
  virtual bool AskPassword(SecretText& password) = 0;
  // "Enter PIN Code", offering `pin` as it comes in: false for Cancel.
  virtual bool AskPin(SecretText& pin) = 0;
  // "Do you really want to update the firmware?" (No is the default).
  virtual bool ConfirmUpdate() = 0;
  virtual void ShowMessage(const FirmwareMessage& message) = 0;
  // The progress range (chunks of the loaded file) and its position; the window repaints.
  virtual void SetProgressRange(int chunks) = 0;
  virtual void SetProgress(int position) = 0;
  // The bootloader needs a pause after its activation; the window stays painted meanwhile.
  virtual void Wait(std::chrono::milliseconds duration) = 0;
};

// What an update needs of the running program beyond the page's context.
class FirmwareHost {
 public:
  virtual ~FirmwareHost() = default;
  virtual void StopPcscPolling() = 0;
  virtual void StartPcscPolling() = 0;
  // The serial port now talks binary framing to the bootloader.
  virtual void FramingSwitchedToBinary() = 0;
  // After a serial update: close the reader and open it again (the new firmware is identified).
  virtual void ReopenReader() = 0;
  // After a PC/SC update: the Register page applies its default values and is shown.
  virtual void ShowRegisterDefaults() = 0;
};

struct FirmwareControls {
  bool loadFirmware = false;
  bool bootloaderVersion = false;
  bool startUpdate = false;
  bool writeEeprom = false;
  bool writeProgramMemory = false;  // never: the box only shows its state
  bool clearProgress = false;
};

class FirmwareLogic : public SettingsSectionOwner {
 public:
  FirmwareLogic(ReaderConnection& connection, LogSink& log, TerminalTick& terminal, FirmwareHost& host);
  ~FirmwareLogic() override;
  FirmwareLogic(const FirmwareLogic&) = delete;
  FirmwareLogic& operator=(const FirmwareLogic&) = delete;

  // The two check boxes.
  bool WriteProgramMemory() const { return writeProgramMemory_; }
  bool WriteEeprom() const { return writeEeprom_; }
  void SetWriteProgramMemory(bool on) { writeProgramMemory_ = on; }
  void SetWriteEeprom(bool on) { writeEeprom_ = on; }
  // Both boxes checked, as on a new page.
  void SetDefaults();

  // The controls' state for the connection as it is now. Forgets a loaded file whose
  // preparation was made for the other kind of connection (serial vs PC/SC).
  FirmwareControls UpdateForReader();
  FirmwareControls Controls() const;

  // Load Firmware after the file dialog: reads the file, asks the password and prepares the
  // upload. Returns true when a file is loaded; every failure is shown and leaves no file.
  bool LoadFirmware(const std::string& path, FirmwareDialogs& dialogs);
  bool HasFirmware() const { return chunks_ > 0; }
  const std::string& Path() const { return path_; }
  int ChunkCount() const { return chunks_; }

  // Start Update. Returns the final upload status (kUploadComplete, ...) when the upload loop
  // ran, or -1 when the update stopped before it (every message already shown).
  int StartUpdate(FirmwareDialogs& dialogs);
  bool Running() const { return running_; }

  // Get Bootloader Version: the answer reaches the Terminal log.
  void GetBootloaderVersion();

  // [Firmware]
  std::string_view SectionName() const override { return "Firmware"; }
  void StoreSection(SettingsWriter& out) const override;
  void LoadSection(const SettingsSection& section) override;

 private:
  class Exchange;
  struct PcscUpload {
    std::array<std::uint8_t, kFirmwareKeySize> key{};
    std::array<std::uint8_t, kFirmwareKeySize> savedKey{};
    std::size_t position = 8;
    std::uint8_t flags = 0;
    std::uint8_t savedFlags = 0;
    bool firstChunk = true;
  };

  void Forget();
  int PreparePcsc(std::span<const std::uint8_t, kFirmwareKeySize> key, std::uint8_t flags);
  void RewindPcsc();
  std::uint8_t SendNextPcscChunk();
  int RunUpdate(FirmwareDialogs& dialogs, Exchange& exchange);

  ReaderConnection& connection_;
  LogSink& log_;
  TerminalTick& terminal_;
  FirmwareHost& host_;

  bool writeProgramMemory_ = true;
  bool writeEeprom_ = true;
  std::string path_;
  std::string image_;  // the whole file, still encrypted
  int chunks_ = 0;
  bool preparedForPcsc_ = false;
  PcscUpload pcsc_;
  bool running_ = false;
};

}  // namespace tw

#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Card.h"
#include "sim/FirmwareFile.h"
#include "sim/ReaderSpec.h"
#include "sim/Reply.h"

namespace tw::sim {

class ReaderState;

// One simulated reader module: its firmware (chosen from the version text), its configuration
// EEPROM, the running register copy and the card field. It knows nothing of frames or lines;
// the serial front end and the PC/SC driver both feed it commands that are already split from
// their frames.
//
// Every public member is safe to call from any thread; each call is atomic.
class ReaderModel {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReaderModel(ReaderSpec spec);
  ~ReaderModel();
  ReaderModel(const ReaderModel&) = delete;
  ReaderModel& operator=(const ReaderModel&) = delete;

  // ---- commands -------------------------------------------------------------------------
  // Runs one command. `code` is the command code (for example "rp"); `data` follows it: raw
  // bytes in binary framing, the hex text as received in ASCII framing. Returns the answer,
  // or nullopt when the reader stays silent. A reset ("x") answers with the banner the
  // restarted reader sends, if any, in the framing it restarted with.
  std::optional<Reply> execute(std::string_view code, std::span<const std::uint8_t> data,
                               bool binaryFraming);
  // As execute(), for a command whose code and data are not yet split (the payload of a
  // binary frame, or an ASCII command text).
  std::optional<Reply> executeUnsplit(std::span<const std::uint8_t> command, bool binaryFraming);

  // Length of the command code at the start of `command` (the longest code of this firmware
  // that fits the data length); 0 when no code of this firmware matches.
  std::size_t codeLength(std::span<const std::uint8_t> command, bool binaryFraming) const;
  // ASCII framing has no terminator. Returns the length of the first complete command in
  // `pending` when its code has a known data length (or a carriage-return end) and all of it
  // has arrived; 0 when more text may still belong to it. The line front end ends any other
  // command when the line goes quiet.
  std::size_t completeTextCommand(std::string_view pending) const;

  // ---- spontaneous output (continuous read) ----------------------------------------------
  bool continuousRead() const;
  // Time at which the reader next sends something on its own; nullopt when it will not.
  std::optional<Clock::time_point> nextSpontaneous() const;
  // Answers the reader sends on its own up to `now` (continuous read reports).
  std::vector<Reply> takeSpontaneous(Clock::time_point now);
  void setContinuousInterval(std::chrono::milliseconds interval);

  // ---- identity and running settings ------------------------------------------------------
  const std::string& version() const;   // the text it answers to "v"
  int familyCode() const;               // register layout code 0..11 of the version text
  std::uint8_t stationId() const;       // running station ID (binary address)
  int baudRate() const;                 // running line rate
  bool binaryFraming() const;           // running framing
  bool statusPrefix() const;
  std::string_view lineEnd() const;     // ASCII answer line end ("\r\n", or "\n\r" on old firmware)
  std::string banner() const;           // text sent after a reset in ASCII framing ("" = none)

  // ---- EEPROM -----------------------------------------------------------------------------
  std::size_t eepromSize() const;
  std::optional<std::uint8_t> eeprom(std::uint8_t address) const;          // nullopt: no such cell
  bool setEeprom(std::uint8_t address, std::uint8_t value);                // false: no such cell
  std::optional<std::uint8_t> runningRegister(std::uint8_t address) const; // value in effect now
  // Power cycle: the running copy is reloaded from the EEPROM (station, baud, framing). A reader
  // in its bootloader stays there once an upload has begun to replace its firmware.
  void reset();

  // ---- field and outputs ------------------------------------------------------------------
  // Puts a card in the field (replacing any), as it enters: idle, no login. `onChange` hears
  // every change of its memory, under the reader's lock and before the answer is sent; it
  // goes with the card. False, and no card, for an image of an unknown type.
  using CardObserver = std::function<void(const Card&)>;
  bool placeCard(Card card, CardObserver onChange = {});
  void removeCard();
  std::optional<Card> card() const;  // the card's image as it stands now
  std::vector<std::uint8_t> userPortSent() const;  // 7-bit values shifted out on the user port
  bool antennaOn() const;
  char led() const;                 // 'g' green, 'r' red, 'n' off
  std::uint8_t userPort() const;    // last value written to the user port
  // Test hook: the PPS1 speeds the SAM in contact slot 0 accepts (84h, 85h, 86h by default).
  void limitSamSpeeds(std::vector<std::uint8_t> accepted);

  // ---- bootloader -------------------------------------------------------------------------
  // "%" with 02h and the PIN of the ReaderSpec makes the firmware answer "BL" and jump into its
  // bootloader: binary framing at the running rate and station, status byte as the firmware,
  // "v" answered with "Bootloader 1.2". It takes the upload frames of the file set with
  // expectFirmware(), answers "W" for each chunk and "R" for the last one, and then restarts
  // the firmware from the same EEPROM. version() stays the firmware's text meanwhile.
  bool inBootloader() const;
  void enterBootloader();  // as a correct activation does
  // The encrypted firmware file the bootloader will accept, with its key (what the host has).
  // false, and the previous file stays, when its check block does not decipher under `key`.
  bool expectFirmware(std::span<const std::uint8_t> file, const FirmwareKey& key);
  // Test hook: the next `count` upload frames get `answer` (an empty one: silence) instead of
  // being checked; they are not taken.
  void answerUploadFrames(std::vector<std::uint8_t> answer, unsigned count);
  // The data of the upload frames taken since the last first frame, 249 bytes each, the marker
  // in byte 0 of the first.
  std::vector<std::uint8_t> uploadedImage() const;
  std::size_t uploadFramesHeard() const;  // every 249-byte frame, taken or not
  unsigned completedUploads() const;

 private:
  std::unique_ptr<ReaderState> state_;
};

}  // namespace tw::sim

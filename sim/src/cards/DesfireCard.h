#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"
#include "sim/src/cards/Iso14443aTarget.h"

namespace tw::sim {

// A MIFARE DESFire (EV0, native command set) card: ISO 14443-A activation, then native
// commands in ISO 14443-4 I-blocks (PCB 02h or 03h, echoed in the answer, status byte first).
// The card master key, applications with DES / two-key triple DES keys, the five file types
// with their communication settings and access rights, and transactions over backup, value and
// record files. Answers longer than one frame go out in pieces with status AFh; long writes
// come in with the additional-frame command AFh.
class DesfireCard : public CardTechnology {
 public:
  static constexpr std::size_t kFramePayload = 59;  // data bytes per answer frame

  // Native status codes.
  static constexpr std::uint8_t kOk = 0x00;
  static constexpr std::uint8_t kNoChanges = 0x0C;
  static constexpr std::uint8_t kOutOfEeprom = 0x0E;
  static constexpr std::uint8_t kIllegalCommand = 0x1C;
  static constexpr std::uint8_t kIntegrityError = 0x1E;
  static constexpr std::uint8_t kNoSuchKey = 0x40;
  static constexpr std::uint8_t kLengthError = 0x7E;
  static constexpr std::uint8_t kPermissionDenied = 0x9D;
  static constexpr std::uint8_t kParameterError = 0x9E;
  static constexpr std::uint8_t kApplicationNotFound = 0xA0;
  static constexpr std::uint8_t kAuthenticationError = 0xAE;
  static constexpr std::uint8_t kAdditionalFrame = 0xAF;
  static constexpr std::uint8_t kBoundaryError = 0xBE;
  static constexpr std::uint8_t kCommandAborted = 0xCA;
  static constexpr std::uint8_t kCountError = 0xCE;
  static constexpr std::uint8_t kDuplicateError = 0xDE;
  static constexpr std::uint8_t kFileNotFound = 0xF0;

  explicit DesfireCard(Card& image);
  static Card makeImage(std::vector<std::uint8_t> uid);

  Radio radio() const override { return Radio::Iso14443A; }
  void powerUp() override;
  std::vector<std::uint8_t> select() override;
  CardAnswer transceive(CardFrame frame, FrameKind kind) override;

  // The native command (command byte and parameters, no PCB) and the card's answer: status,
  // then data.
  std::vector<std::uint8_t> command(std::span<const std::uint8_t> frame);

  // Fixes the card's challenge of the next authentication (known-answer tests).
  void setNextChallenge(const std::array<std::uint8_t, 8>& challenge) { nextChallenge_ = challenge; }

 private:
  using Bytes = std::vector<std::uint8_t>;
  using Params = std::span<const std::uint8_t>;
  enum class Right { Read, Write, ReadWrite, Change };
  // An answer or a command still collecting frames.
  struct Pending {
    enum class Kind { None, Authenticate, Answer, Collect } kind = Kind::None;
    std::vector<Bytes> frames;  // Answer: the frames still to send
    Bytes bytes;                // Collect: what came so far
    std::size_t expected = 0;
    std::function<Bytes(const Bytes&)> finish;  // Collect: runs on the complete data
    std::uint8_t keyNo = 0;
    std::array<std::uint8_t, 8> challenge{};    // Authenticate: the card's challenge
    DesfireKey key{};
  };
  struct Session {
    std::uint8_t keyNo;
    DesfireKey key;  // session key, 16 bytes (a single-DES session repeats its 8)
  };

  DesfireImage& image() { return *image_.desfire; }
  DesfireApplication* application();  // nullptr at card level
  DesfireFile* file(std::uint8_t number);
  std::uint8_t levelSettings();
  std::size_t levelKeyCount();
  DesfireKey& levelKey(std::uint8_t keyNo);
  bool isMaster() const { return session_ && session_->keyNo == 0; }

  // 00h and the data, split in frames of `chunk` bytes where needed (AFh while more follow).
  Bytes answer(const Bytes& data, std::size_t chunk = kFramePayload);
  Bytes sendFrames(std::vector<Bytes> frames);
  static Bytes status(std::uint8_t code) { return Bytes{code}; }
  // Needs the given right of a file; nullopt when granted, else the status.
  std::optional<std::uint8_t> refusedBy(const DesfireFile& f, std::initializer_list<Right> rights) const;
  // The communication settings that protect a file's data in this session.
  std::uint8_t protection(const DesfireFile& f) const;
  Bytes protect(const DesfireFile& f, Bytes data) const;                      // card to host
  std::optional<Bytes> unprotect(const DesfireFile& f, const Bytes& data, std::size_t plainLength) const;
  static std::size_t protectedLength(std::uint8_t comm, std::size_t plainLength);
  DesfireFile& working(DesfireFile& f);  // the transaction's copy of a file
  void dropTransaction() {
    transaction_.clear();
    debited_.clear();
    credited_.clear();
    newRecord_.clear();
  }

  Bytes authenticate(Params p);
  Bytes authenticateStep2(const Pending& started, Params p);
  Bytes changeKeySettings(Params p);
  Bytes getKeySettings(Params p);
  Bytes changeKey(Params p);
  Bytes getKeyVersion(Params p);
  Bytes createApplication(Params p);
  Bytes deleteApplication(Params p);
  Bytes getApplicationIds(Params p);
  Bytes selectApplication(Params p);
  Bytes formatCard(Params p);
  Bytes getVersion(Params p);
  Bytes getFileIds(Params p);
  Bytes getFileSettings(Params p);
  Bytes changeFileSettings(Params p);
  Bytes createFile(std::uint8_t type, Params p);
  Bytes deleteFile(Params p);
  Bytes readData(Params p);
  Bytes writeData(Params p, bool record);
  Bytes getValue(Params p);
  Bytes changeValue(std::uint8_t cmd, Params p);
  Bytes readRecords(Params p);
  Bytes clearRecordFile(Params p);
  Bytes commitTransaction(Params p);
  Bytes collect(Params first);

  Card& image_;
  Iso14443aTarget activation_;
  std::optional<std::uint32_t> selected_;  // nullopt: card level
  std::optional<Session> session_;
  Pending pending_;
  std::map<std::uint8_t, DesfireFile> transaction_;  // files of the selected application changed since the last commit
  std::map<std::uint8_t, std::int64_t> debited_;      // value files: debits of the transaction
  std::map<std::uint8_t, bool> credited_;             // value files credited in the transaction
  std::map<std::uint8_t, bool> newRecord_;            // record files written in the transaction
  std::mt19937 random_{std::random_device{}()};
  std::optional<std::array<std::uint8_t, 8>> nextChallenge_;
};

}  // namespace tw::sim

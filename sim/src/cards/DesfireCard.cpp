/*
 * Simulates a DESFire card on top of a stored image. transceive passes I-blocks (header 02h or
 * 03h) to command and all other frames to the ISO 14443-A activation layer. command dispatches on
 * the first byte, and an additional-frame byte continues whatever pending_ holds: the second
 * authentication step, further frames of a long answer, or more write data. The card keeps the
 * selected application, the authenticated session (key number and session key) and working copies
 * of files changed inside a transaction, which commitTransaction writes into the image and
 * dropTransaction discards. Power-up, halting and waking clear all of this, so a host must select
 * an application and authenticate again before file commands that need a key.
 */
#include "sim/src/cards/DesfireCard.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sim/src/cards/DesfireCrypto.h"
#include "sim/src/cards/SimDes.h"

namespace tw::sim {

// Data files count their size, value files four bytes, and record files their full capacity
// whether or not filled: 16-byte records with room for 10 count 160.
std::size_t DesfireImage::memoryUsed() const {
  std::size_t used = 0;
  for (const auto& app : applications) {
    for (const auto& f : app.files) {
      if (f.type == DesfireFile::Standard || f.type == DesfireFile::Backup) used += f.size;
      else if (f.type == DesfireFile::Value) used += 4;
      else used += static_cast<std::size_t>(f.size) * f.maxRecords;
    }
  }
  return used;
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using Block = ::sim::DesBlock;

// Command codes, taken from the first byte after the I-block header and dispatched in command.
constexpr std::uint8_t kAuthenticate = 0x0A;
constexpr std::uint8_t kCredit = 0x0C;
constexpr std::uint8_t kLimitedCredit = 0x1C;
constexpr std::uint8_t kWriteRecord = 0x3B;
constexpr std::uint8_t kWriteData = 0x3D;
constexpr std::uint8_t kGetKeySettings = 0x45;
constexpr std::uint8_t kChangeKeySettings = 0x54;
constexpr std::uint8_t kSelectApplication = 0x5A;
constexpr std::uint8_t kChangeFileSettings = 0x5F;
constexpr std::uint8_t kGetVersion = 0x60;
constexpr std::uint8_t kGetKeyVersion = 0x64;
constexpr std::uint8_t kGetApplicationIds = 0x6A;
constexpr std::uint8_t kGetValue = 0x6C;
constexpr std::uint8_t kGetFileIds = 0x6F;
constexpr std::uint8_t kAbortTransaction = 0xA7;
constexpr std::uint8_t kReadRecords = 0xBB;
constexpr std::uint8_t kReadData = 0xBD;
constexpr std::uint8_t kCreateCyclicRecordFile = 0xC0;
constexpr std::uint8_t kCreateLinearRecordFile = 0xC1;
constexpr std::uint8_t kChangeKey = 0xC4;
constexpr std::uint8_t kCommitTransaction = 0xC7;
constexpr std::uint8_t kCreateApplication = 0xCA;
constexpr std::uint8_t kCreateBackupDataFile = 0xCB;
constexpr std::uint8_t kCreateValueFile = 0xCC;
constexpr std::uint8_t kCreateStdDataFile = 0xCD;
constexpr std::uint8_t kDeleteApplication = 0xDA;
constexpr std::uint8_t kDebit = 0xDC;
constexpr std::uint8_t kDeleteFile = 0xDF;
constexpr std::uint8_t kClearRecordFile = 0xEB;
constexpr std::uint8_t kGetFileSettings = 0xF5;
constexpr std::uint8_t kFormatCard = 0xFC;

// Access-right nibbles: kFree needs no key, kNever allows no key, and any other value names the
// key number that must be authenticated.
constexpr std::uint8_t kFree = 0xE;
constexpr std::uint8_t kNever = 0xF;
// Key settings bits (card level / application level).
constexpr std::uint8_t kMasterKeyChangeable = 0x01;
constexpr std::uint8_t kListWithoutKey = 0x02;
constexpr std::uint8_t kCreateWithoutKey = 0x04;
constexpr std::uint8_t kSettingsChangeable = 0x08;

// Little-endian 24-bit read: bytes 01 02 03 give 030201h; le32 adds a fourth byte and reinterprets
// the result as signed.
std::uint32_t le24(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16; }
std::int32_t le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(le24(p) | static_cast<std::uint32_t>(p[3]) << 24);
}
// Writes the low three bytes low byte first; bits above 24 are dropped.
void put24(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(Bytes& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Rounds up to a multiple of eight: 9 gives 16, 8 stays 8, 0 stays 0.
std::size_t padded8(std::size_t n) { return (n + 7) / 8 * 8; }

using desfire::allZero;
using desfire::cbcEncrypt;
using desfire::crcMatches;
using desfire::fromHost;
using desfire::rotatedLeft;

// Copies the i-th 8-byte block; the caller makes sure data holds at least 8 * (i + 1) bytes.
Block blockAt(std::span<const std::uint8_t> data, std::size_t i) {
  Block b{};
  std::copy_n(data.begin() + static_cast<long>(8 * i), 8, b.begin());
  return b;
}

// The communication settings this card accepts: 0 plain, 1 MACed, 3 enciphered; any other value is
// a parameter error.
bool validComm(std::uint8_t comm) { return comm == 0 || comm == 1 || comm == 3; }

}  // namespace

DesfireCard::DesfireCard(Card& image)
    : image_(image), activation_(image.uid, 0x04, 0x20, {0x06, 0x75, 0x77, 0x81, 0x02, 0x80}) {
  // An image without DESFire contents gets an empty one, so the card starts blank.
  if (!image_.desfire) image_.desfire = DesfireImage{};
}

// A blank card image of type "desfire" with the given UID.
Card DesfireCard::makeImage(std::vector<std::uint8_t> uid) {
  Card card;
  card.type = "desfire";
  card.uid = std::move(uid);
  card.desfire = DesfireImage{};
  return card;
}

// Everything that does not live in the image is forgotten: selection, session, half-finished
// command and uncommitted transaction.
void DesfireCard::powerUp() {
  activation_.powerUp();
  selected_.reset();
  session_.reset();
  pending_ = {};
  dropTransaction();
}

std::vector<std::uint8_t> DesfireCard::select() {
  // Powers up first so a direct selection always starts from a fresh card.
  powerUp();
  activation_.selectDirectly();
  return image_.uid;
}

CardAnswer DesfireCard::transceive(CardFrame frame, FrameKind kind) {
  // An I-block has the header byte 02h or 03h and at least one byte of payload after it.
  const bool iBlock = frame.size() >= 2 && (frame[0] == 0x02 || frame[0] == 0x03);
  if (kind == FrameKind::Standard && iBlock) {
    // A halted card gives no answer at all to I-blocks.
    if (activation_.halted()) return std::nullopt;
    Bytes reply = command(frame.subspan(1));
    // The answer carries the same block header as the command.
    reply.insert(reply.begin(), frame[0]);
    return reply;
  }
  // The halted state is noted before the activation layer handles the frame so a change can be
  // seen afterwards.
  const bool wasHalted = activation_.halted();
  CardAnswer reply = activation_.transceive(frame, kind);
  // Halted (HLTA, DESELECT) or woken again: the card starts from scratch.
  if (activation_.halted() != wasHalted) {
    selected_.reset();
    session_.reset();
    pending_ = {};
    dropTransaction();
  }
  return reply;
}

DesfireApplication* DesfireCard::application() {
  // Searches by AID each time, so it yields nullptr both when the card level is selected and when
  // the selected application no longer exists.
  if (!selected_) return nullptr;
  for (auto& app : image().applications) {
    if (app.aid == *selected_) return &app;
  }
  return nullptr;
}

DesfireFile* DesfireCard::file(std::uint8_t number) {
  DesfireApplication* app = application();
  if (app == nullptr) return nullptr;
  for (auto& f : app->files) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// Without a selected application the card-level settings apply.
std::uint8_t DesfireCard::levelSettings() {
  DesfireApplication* app = application();
  return app != nullptr ? app->keySettings : image().keySettings;
}

std::size_t DesfireCard::levelKeyCount() {
  DesfireApplication* app = application();
  // The card level has a single key, the master key.
  return app != nullptr ? app->keys.size() : 1;
}

// Callers check keyNo against levelKeyCount first; keys.at throws std::out_of_range otherwise.
DesfireKey& DesfireCard::levelKey(std::uint8_t keyNo) {
  DesfireApplication* app = application();
  return app != nullptr ? app->keys.at(keyNo) : image().masterKey;
}

// Frames must not be empty (answer always passes at least one). The first frame goes out with kOk
// when it is the only one, else with kAdditionalFrame and the rest wait in pending_: of three
// frames, the first and second go out with kAdditionalFrame and the third with kOk.
DesfireCard::Bytes DesfireCard::sendFrames(std::vector<Bytes> frames) {
  Bytes first = std::move(frames.front());
  frames.erase(frames.begin());
  first.insert(first.begin(), frames.empty() ? kOk : kAdditionalFrame);
  if (!frames.empty()) {
    pending_ = {};
    pending_.kind = Pending::Kind::Answer;
    pending_.frames = std::move(frames);
  }
  return first;
}

// Splits the data into frames of at most chunk bytes; empty data still yields one empty frame so a
// bare kOk goes out.
DesfireCard::Bytes DesfireCard::answer(const Bytes& data, std::size_t chunk) {
  std::vector<Bytes> frames;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    // With chunk 57, 60 bytes become frames of 57 and 3 bytes.
    frames.emplace_back(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(std::min(data.size(), at + chunk)));
  }
  if (frames.empty()) frames.emplace_back();
  return sendFrames(std::move(frames));
}

std::vector<std::uint8_t> DesfireCard::command(std::span<const std::uint8_t> frame) {
  // A frame with no command byte is a length error.
  if (frame.empty()) return status(kLengthError);
  const std::uint8_t cmd = frame[0];
  const Params p = frame.subspan(1);
  if (cmd == kAdditionalFrame) {
    // Pending state is taken out and cleared first, so a failing continuation leaves nothing half
    // done; only Collect puts it back because collect appends to pending_.
    Pending was = std::move(pending_);
    pending_ = {};
    switch (was.kind) {
      case Pending::Kind::None: return status(kIllegalCommand);
      case Pending::Kind::Authenticate: return authenticateStep2(was, p);
      case Pending::Kind::Answer:
        // Asking for the next answer frame carries no data.
        if (!p.empty()) return status(kLengthError);
        return sendFrames(std::move(was.frames));
      case Pending::Kind::Collect:
        pending_ = std::move(was);
        return collect(p);
    }
    return status(kIllegalCommand);
  }
  // A command that leaves frames unasked or unsent is aborted by the next one; a new
  // authentication simply starts over.
  if (pending_.kind != Pending::Kind::None && cmd != kAuthenticate) {
    pending_ = {};
    return status(kCommandAborted);
  }
  // Any earlier pending authentication is dropped before the new command runs.
  pending_ = {};
  switch (cmd) {
    case kAuthenticate: return authenticate(p);
    case kChangeKeySettings: return changeKeySettings(p);
    case kGetKeySettings: return getKeySettings(p);
    case kChangeKey: return changeKey(p);
    case kGetKeyVersion: return getKeyVersion(p);
    case kCreateApplication: return createApplication(p);
    case kDeleteApplication: return deleteApplication(p);
    case kGetApplicationIds: return getApplicationIds(p);
    case kSelectApplication: return selectApplication(p);
    case kFormatCard: return formatCard(p);
    case kGetVersion: return getVersion(p);
    case kGetFileIds: return getFileIds(p);
    case kGetFileSettings: return getFileSettings(p);
    case kChangeFileSettings: return changeFileSettings(p);
    case kCreateStdDataFile: return createFile(DesfireFile::Standard, p);
    case kCreateBackupDataFile: return createFile(DesfireFile::Backup, p);
    case kCreateValueFile: return createFile(DesfireFile::Value, p);
    case kCreateLinearRecordFile: return createFile(DesfireFile::LinearRecord, p);
    case kCreateCyclicRecordFile: return createFile(DesfireFile::CyclicRecord, p);
    case kDeleteFile: return deleteFile(p);
    case kReadData: return readData(p);
    case kWriteData: return writeData(p, false);
    case kWriteRecord: return writeData(p, true);
    case kGetValue: return getValue(p);
    case kCredit:
    case kDebit:
    case kLimitedCredit: return changeValue(cmd, p);
    case kReadRecords: return readRecords(p);
    case kClearRecordFile: return clearRecordFile(p);
    case kCommitTransaction: return commitTransaction(p);
    case kAbortTransaction:
      // Abort takes no parameters and reports kNoChanges when no file was touched in the
      // transaction.
      if (!p.empty()) return status(kLengthError);
      if (transaction_.empty()) return status(kNoChanges);
      dropTransaction();
      return status(kOk);
    default: return status(kIllegalCommand);
  }
}

// ---- keys and authentication -----------------------------------------------------------------

DesfireCard::Bytes DesfireCard::authenticate(Params p) {
  // The only parameter is the key number.
  if (p.size() != 1) return status(kLengthError);
  // Any authentication attempt ends the current session, even one that fails at once.
  session_.reset();
  if (p[0] >= levelKeyCount()) return status(kNoSuchKey);
  pending_ = {};
  pending_.kind = Pending::Kind::Authenticate;
  pending_.keyNo = p[0];
  pending_.key = levelKey(p[0]);
  // The card challenge is random unless a preset challenge is waiting; the preset is used once and
  // then cleared.
  for (auto& b : pending_.challenge) b = static_cast<std::uint8_t>(random_() & 0xFF);
  if (nextChallenge_) pending_.challenge = *std::exchange(nextChallenge_, std::nullopt);
  // The card sends its challenge enciphered with the key being authenticated.
  const Block sent = ::sim::desEncryptBlock(pending_.key, pending_.challenge);
  Bytes reply{kAdditionalFrame};
  reply.insert(reply.end(), sent.begin(), sent.end());
  return reply;
}

DesfireCard::Bytes DesfireCard::authenticateStep2(const Pending& started, Params p) {
  session_.reset();
  // The host answers with two 8-byte blocks: its own challenge, then the card challenge rotated
  // left.
  if (p.size() != 16) return status(kLengthError);
  const Block expected = rotatedLeft(started.challenge);
  // Each candidate decryption from fromHost is tried; the first one whose second block matches the
  // rotated card challenge wins.
  for (const Bytes& plain : fromHost(started.key, p)) {
    const Block hostChallenge = blockAt(plain, 0);
    if (blockAt(plain, 1) != expected) continue;
    // The session key is derived from both challenges and the authenticated key.
    const DesfireKey key = desfire::sessionKey(hostChallenge, started.challenge, started.key);
    session_ = Session{started.keyNo, key};
    // The card proves it knows the key by sending the host challenge rotated left and enciphered.
    const Block proof = ::sim::desEncryptBlock(started.key, rotatedLeft(hostChallenge));
    Bytes reply{kOk};
    reply.insert(reply.end(), proof.begin(), proof.end());
    return reply;
  }
  // No candidate matched: no session, and the pending step was already cleared by command.
  return status(kAuthenticationError);
}

DesfireCard::Bytes DesfireCard::changeKeySettings(Params p) {
  // Eight enciphered bytes: the new settings byte, its 2-byte CRC, then five zero bytes.
  if (p.size() != 8) return status(kLengthError);
  if (!isMaster()) return status(kAuthenticationError);
  // The check uses the settings in force before the change, at the current level.
  if ((levelSettings() & kSettingsChangeable) == 0) return status(kPermissionDenied);
  for (const Bytes& plain : fromHost(session_->key, p)) {
    if (!crcMatches(std::span(plain).first(1), &plain[1]) || !allZero(std::span(plain).subspan(3))) continue;
    // The settings land on the selected application, or on the card when none is selected.
    if (DesfireApplication* app = application()) app->keySettings = plain[0];
    else image().keySettings = plain[0];
    markChanged();
    return status(kOk);
  }
  return status(kIntegrityError);
}

DesfireCard::Bytes DesfireCard::getKeySettings(Params p) {
  if (!p.empty()) return status(kLengthError);
  // Listing is free when kListWithoutKey is set; otherwise it needs the master key session.
  if ((levelSettings() & kListWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  // Answers the settings byte and the number of keys at this level.
  return answer({levelSettings(), static_cast<std::uint8_t>(levelKeyCount())});
}

DesfireCard::Bytes DesfireCard::changeKey(Params p) {
  // The key number followed by 24 enciphered bytes.
  if (p.size() != 25) return status(kLengthError);
  const std::uint8_t keyNo = p[0];
  if (keyNo >= levelKeyCount()) return status(kNoSuchKey);
  if (!session_) return status(kAuthenticationError);
  const std::uint8_t settings = levelSettings();
  // The master key of an application, and the card master key, may be changed only in a session
  // with key 0 and only while kMasterKeyChangeable is set.
  if (keyNo == 0 || application() == nullptr) {
    if (session_->keyNo != 0 || (settings & kMasterKeyChangeable) == 0) return status(kPermissionDenied);
  } else {
    // The high nibble of the settings names the key allowed to change the other keys: kFree lets
    // each key change only itself, kNever forbids it; settings 2Bh let only a session with key 2
    // change keys 1 and up.
    const std::uint8_t right = settings >> 4;
    const std::uint8_t needed = right == kFree ? keyNo : right;
    if (right == kNever || session_->keyNo != needed) return status(kPermissionDenied);
  }
  DesfireKey& target = levelKey(keyNo);
  // Changing the session's own key sends the new key plainly inside the cryptogram; another key is
  // sent XORed with its old value plus a second CRC.
  const bool own = session_->keyNo == keyNo;
  for (const Bytes& plain : fromHost(session_->key, p.subspan(1))) {
    DesfireKey key{};
    std::copy_n(plain.begin(), 16, key.begin());
    // The first CRC covers the 16 bytes as sent, before any XOR.
    if (!crcMatches(std::span(plain).first(16), &plain[16])) continue;
    if (own) {
      // For the own key, everything after that CRC must be zero padding.
      if (!allZero(std::span(plain).subspan(18))) continue;
    } else {
      // XORing with the stored key recovers the new key, whose own CRC at bytes 18 and 19 must
      // match, with zeros after it.
      for (std::size_t i = 0; i < key.size(); ++i) key[i] ^= target[i];
      if (!crcMatches(key, &plain[18]) || !allZero(std::span(plain).subspan(20))) continue;
    }
    target = key;
    // A new key of the session's own ends the authentication.
    if (own) session_.reset();
    markChanged();
    return status(kOk);
  }
  return status(kIntegrityError);
}

DesfireCard::Bytes DesfireCard::getKeyVersion(Params p) {
  if (p.size() != 1) return status(kLengthError);
  if (p[0] >= levelKeyCount()) return status(kNoSuchKey);
  // The version travels in the parity bits of the key's first eight bytes.
  const DesfireKey& key = levelKey(p[0]);
  std::uint8_t version = 0;
  // Takes the lowest bit of each of the first eight key bytes, first byte most significant: low
  // bits 1,0,0,0,0,0,0,1 give 81h.
  for (std::size_t i = 0; i < 8; ++i) version = static_cast<std::uint8_t>(version << 1 | (key[i] & 1));
  return answer({version});
}

// ---- applications ------------------------------------------------------------------------------

DesfireCard::Bytes DesfireCard::createApplication(Params p) {
  // A 3-byte AID low byte first, the key settings byte and the number of keys.
  if (p.size() != 5) return status(kLengthError);
  // Applications are created only at card level.
  if (selected_) return status(kPermissionDenied);
  if ((image().keySettings & kCreateWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  const std::uint32_t aid = le24(p.data());
  const std::size_t keys = p[4];
  // AID 0 stands for the card level itself, and at least one key is needed.
  if (aid == 0 || keys == 0 || keys > DesfireImage::kMaxKeys) return status(kParameterError);
  auto& apps = image().applications;
  // A duplicate AID is reported before a full card.
  if (std::any_of(apps.begin(), apps.end(), [&](const auto& a) { return a.aid == aid; })) return status(kDuplicateError);
  if (apps.size() >= DesfireImage::kMaxApplications) return status(kCountError);
  DesfireApplication app;
  app.aid = aid;
  app.keySettings = p[3];
  // Every key of a new application starts all zero.
  app.keys.assign(keys, DesfireKey{});
  apps.push_back(std::move(app));
  markChanged();
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::deleteApplication(Params p) {
  if (p.size() != 3) return status(kLengthError);
  const std::uint32_t aid = le24(p.data());
  auto& apps = image().applications;
  const auto found = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.aid == aid; });
  if (found == apps.end()) return status(kApplicationNotFound);
  // Deletion is allowed to the card master at card level, to the application's own master while it
  // is selected, or to anyone when the card settings allow creating without a key.
  const bool cardMaster = !selected_ && isMaster();
  const bool ownMaster = selected_ == aid && isMaster();
  if (!cardMaster && !ownMaster && (image().keySettings & kCreateWithoutKey) == 0) return status(kAuthenticationError);
  apps.erase(found);
  // Deleting the selected application falls back to card level and ends its session and
  // transaction.
  if (selected_ == aid) {
    selected_.reset();
    session_.reset();
    dropTransaction();
  }
  markChanged();
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::getApplicationIds(Params p) {
  if (!p.empty()) return status(kLengthError);
  // Listing needs kListWithoutKey in the card settings, or a card master session with no
  // application selected.
  if ((image().keySettings & kListWithoutKey) == 0 && !(isMaster() && !selected_)) return status(kAuthenticationError);
  Bytes ids;
  for (const auto& app : image().applications) put24(ids, app.aid);
  // 57 bytes hold 19 whole 3-byte IDs, so no ID is split across frames.
  return answer(ids, 19 * 3);  // whole application IDs per frame
}

DesfireCard::Bytes DesfireCard::selectApplication(Params p) {
  if (p.size() != 3) return status(kLengthError);
  const std::uint32_t aid = le24(p.data());
  // Selecting always ends the session and the transaction, whether or not it succeeds.
  session_.reset();
  dropTransaction();
  // AID 0 selects the card level.
  if (aid == 0) {
    selected_.reset();
    return status(kOk);
  }
  const auto& apps = image().applications;
  if (std::none_of(apps.begin(), apps.end(), [&](const auto& a) { return a.aid == aid; })) {
    // An unknown AID leaves the card at card level as well as reporting the error.
    selected_.reset();
    return status(kApplicationNotFound);
  }
  selected_ = aid;
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::formatCard(Params p) {
  if (!p.empty()) return status(kLengthError);
  // Formatting needs a card master session at card level; the card master key and card settings
  // stay as they are.
  if (selected_ || !isMaster()) return status(kAuthenticationError);
  image().applications.clear();
  dropTransaction();
  markChanged();
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::getVersion(Params p) {
  if (!p.empty()) return status(kLengthError);
  // Vendor, type, subtype, major, minor, storage size (4 KiB), protocol (ISO 14443-2 and -3).
  Bytes hardware{0x04, 0x01, 0x01, 0x00, 0x02, 0x18, 0x05};
  Bytes software{0x04, 0x01, 0x01, 0x00, 0x06, 0x18, 0x05};
  // The production frame starts with the UID, cut or zero-padded to seven bytes.
  Bytes production(image_.uid.begin(), image_.uid.end());
  production.resize(7, 0x00);
  const Bytes batch{0xBA, 0x55, 0x1E, 0x00, 0x00};
  production.insert(production.end(), batch.begin(), batch.end());
  production.push_back(0x26);  // calendar week
  production.push_back(0x26);  // year
  // The three parts go out as three frames, each asked for with an additional-frame command.
  return sendFrames({hardware, software, production});
}

// ---- files ------------------------------------------------------------------------------------------

DesfireCard::Bytes DesfireCard::getFileIds(Params p) {
  if (!p.empty()) return status(kLengthError);
  DesfireApplication* app = application();
  if (app == nullptr) return status(kPermissionDenied);
  if ((app->keySettings & kListWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  Bytes ids;
  for (const auto& f : app->files) ids.push_back(f.number);
  // IDs come out in ascending order whatever order the files were created in.
  std::sort(ids.begin(), ids.end());
  return answer(ids);
}

DesfireCard::Bytes DesfireCard::getFileSettings(Params p) {
  if (p.size() != 1) return status(kLengthError);
  DesfireApplication* app = application();
  if (app == nullptr) return status(kPermissionDenied);
  const DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if ((app->keySettings & kListWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  // File type, communication setting and the access word low byte first, followed by fields that
  // depend on the type.
  Bytes out{f->type, f->comm, static_cast<std::uint8_t>(f->access & 0xFF), static_cast<std::uint8_t>(f->access >> 8)};
  switch (f->type) {
    case DesfireFile::Standard:
    case DesfireFile::Backup: put24(out, f->size); break;
    case DesfireFile::Value:
      // Lower limit, upper limit, the limited credit now available, and whether limited credit is
      // enabled.
      put32(out, f->lower);
      put32(out, f->upper);
      put32(out, f->limitedCredit);
      out.push_back(f->limitedCreditEnabled ? 1 : 0);
      break;
    default:
      // Record size, maximum records and the records committed so far.
      put24(out, f->size);
      put24(out, f->maxRecords);
      put24(out, static_cast<std::uint32_t>(f->recordCount()));
  }
  return answer(out);
}

DesfireCard::Bytes DesfireCard::changeFileSettings(Params p) {
  // Four plain bytes (file number, communication setting, access word) or the file number and
  // eight enciphered bytes.
  if (p.size() != 4 && p.size() != 9) return status(kLengthError);
  DesfireFile* f = file(p[0]);
  if (application() == nullptr) return status(kPermissionDenied);
  if (f == nullptr) return status(kFileNotFound);
  // The low nibble of the access word is the change right; 1230h gives read key 1, write key 2,
  // read-write key 3 and change key 0.
  const std::uint8_t change = f->access & 0x0F;
  if (change == kNever) return status(kPermissionDenied);
  Bytes plain;
  if (change == kFree) {
    // With a free change right the settings can only be sent plain.
    if (p.size() != 4) return status(kLengthError);
    plain.assign(p.begin() + 1, p.end());
  } else {
    if (!session_) return status(kAuthenticationError);
    if (session_->keyNo != change) return status(kPermissionDenied);
    if (p.size() == 4) {
      // The change key's session may also send the settings plain.
      plain.assign(p.begin() + 1, p.end());
    } else {
      for (const Bytes& candidate : fromHost(session_->key, p.subspan(1))) {
        // The three settings bytes, their CRC, then zeros.
        if (crcMatches(std::span(candidate).first(3), &candidate[3]) && allZero(std::span(candidate).subspan(5))) {
          plain.assign(candidate.begin(), candidate.begin() + 3);
          break;
        }
      }
      if (plain.empty()) return status(kIntegrityError);
    }
  }
  if (!validComm(plain[0])) return status(kParameterError);
  f->comm = plain[0];
  f->access = static_cast<std::uint16_t>(plain[1] | plain[2] << 8);
  // The transaction's working copy gets the new settings too, or a later commit would bring back
  // the old ones.
  if (auto t = transaction_.find(f->number); t != transaction_.end()) {
    t->second.comm = f->comm;
    t->second.access = f->access;
  }
  markChanged();
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::createFile(std::uint8_t type, Params p) {
  const bool data = type == DesfireFile::Standard || type == DesfireFile::Backup;
  // 7 bytes for data files (number, comm, access, size), 17 for value files (number, comm, access,
  // lower, upper, value, flags) and 10 for record files (number, comm, access, record size,
  // maximum records).
  const std::size_t length = data ? 7 : type == DesfireFile::Value ? 17 : 10;
  if (p.size() != length) return status(kLengthError);
  DesfireApplication* app = application();
  if (app == nullptr) return status(kPermissionDenied);
  if ((app->keySettings & kCreateWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  DesfireFile f;
  f.number = p[0];
  f.type = type;
  f.comm = p[1];
  f.access = static_cast<std::uint16_t>(p[2] | p[3] << 8);
  if (f.number >= DesfireImage::kMaxFiles || !validComm(f.comm)) return status(kParameterError);
  if (file(f.number) != nullptr) return status(kDuplicateError);
  std::size_t memory = 0;
  if (data) {
    f.size = le24(&p[4]);
    if (f.size == 0) return status(kParameterError);
    memory = f.size;
  } else if (type == DesfireFile::Value) {
    f.lower = le32(&p[4]);
    f.upper = le32(&p[8]);
    f.value = le32(&p[12]);
    f.limitedCreditEnabled = (p[16] & 0x01) != 0;
    // The limits must be ordered and the starting value must lie within them.
    if (f.lower > f.upper || f.value < f.lower || f.value > f.upper) return status(kParameterError);
    memory = 4;
  } else {
    f.size = le24(&p[4]);
    f.maxRecords = le24(&p[7]);
    // A cyclic file needs at least two records because commit keeps one free.
    const std::uint32_t fewest = type == DesfireFile::CyclicRecord ? 2 : 1;
    if (f.size == 0 || f.maxRecords < fewest) return status(kParameterError);
    memory = static_cast<std::size_t>(f.size) * f.maxRecords;
  }
  // The check counts full record capacity of every file, this one included.
  if (image().memoryUsed() + memory > DesfireImage::kMemory) return status(kOutOfEeprom);
  // Data files start zero-filled; record files start with no records.
  if (data) f.data.assign(f.size, 0x00);
  app->files.push_back(std::move(f));
  markChanged();
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::deleteFile(Params p) {
  if (p.size() != 1) return status(kLengthError);
  DesfireApplication* app = application();
  if (app == nullptr) return status(kPermissionDenied);
  const auto found = std::find_if(app->files.begin(), app->files.end(), [&](const auto& f) { return f.number == p[0]; });
  if (found == app->files.end()) return status(kFileNotFound);
  if ((app->keySettings & kCreateWithoutKey) == 0 && !isMaster()) return status(kAuthenticationError);
  app->files.erase(found);
  // Any uncommitted working copy of the file goes with it.
  transaction_.erase(p[0]);
  markChanged();
  return status(kOk);
}

// ---- data -------------------------------------------------------------------------------------------

std::optional<std::uint8_t> DesfireCard::refusedBy(const DesfireFile& f, std::initializer_list<Right> rights) const {
  // Any right in the list that is free grants at once; never rights are skipped. If all listed
  // rights are never, it is kPermissionDenied; otherwise a session is needed, and its key must
  // match one of the listed nibbles. With access 12F0h and {Read, ReadWrite}, key 1 passes, key 2
  // gets kPermissionDenied and no session gets kAuthenticationError.
  bool any = false;
  bool byKey = false;
  for (Right r : rights) {
    const int shift = r == Right::Read ? 12 : r == Right::Write ? 8 : r == Right::ReadWrite ? 4 : 0;
    const std::uint8_t key = (f.access >> shift) & 0x0F;
    if (key == kFree) return std::nullopt;
    if (key == kNever) continue;
    any = true;
    byKey = byKey || (session_ && session_->keyNo == key);
  }
  if (!any) return kPermissionDenied;
  if (!session_) return kAuthenticationError;
  return byKey ? std::nullopt : std::optional<std::uint8_t>(kPermissionDenied);
}

// As the hosts of this card do: data of a file whose read access is free travel plain, and so
// does everything outside an authenticated session.
std::uint8_t DesfireCard::protection(const DesfireFile& f) const {
  // Returns the communication setting actually used: 0 for plain, else the file's own setting.
  if (!session_ || (f.access >> 12) == kFree) return 0;
  return f.comm;
}

std::size_t DesfireCard::protectedLength(std::uint8_t comm, std::size_t plainLength) {
  // A MAC adds four bytes; encipherment adds a 2-byte CRC and pads to eight: 4 plain bytes become
  // 8 either way, 10 enciphered bytes become 16.
  if (comm == 1) return plainLength + 4;
  if (comm == 3) return padded8(plainLength + 2);
  return plainLength;
}

DesfireCard::Bytes DesfireCard::protect(const DesfireFile& f, Bytes data) const {
  const std::uint8_t comm = protection(f);
  if (comm == 1) {
    // The MAC covers the plain data and is appended after it.
    const Bytes mac = desfire::mac4(session_->key, data);
    data.insert(data.end(), mac.begin(), mac.end());
  } else if (comm == 3) {
    // A CRC over the data and padding are added before CBC encipherment.
    data = cbcEncrypt(session_->key, desfire::withCrcPadded(data, data));
  }
  return data;
}

std::optional<DesfireCard::Bytes> DesfireCard::unprotect(const DesfireFile& f, const Bytes& data,
                                                         std::size_t plainLength) const {
  const std::uint8_t comm = protection(f);
  // The length must be exactly what the file's setting produces for plainLength bytes.
  if (data.size() != protectedLength(comm, plainLength)) return std::nullopt;
  const auto head = [&](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<long>(plainLength)); };
  if (comm == 0) return data;
  if (comm == 1) {
    const Bytes plain = head(data);
    // The MAC is recomputed over the plain part and must equal the last four bytes.
    if (desfire::mac4(session_->key, plain) != Bytes(data.end() - 4, data.end())) return std::nullopt;
    return plain;
  }
  for (const Bytes& candidate : fromHost(session_->key, data)) {
    const std::span<const std::uint8_t> all(candidate);
    // The CRC sits right after the plain bytes and everything after it must be zero.
    if (crcMatches(all.first(plainLength), &candidate[plainLength]) && allZero(all.subspan(plainLength + 2))) {
      return head(candidate);
    }
  }
  return std::nullopt;
}

DesfireFile& DesfireCard::working(DesfireFile& f) {
  // The first change of a file in a transaction copies the committed file; later changes build on
  // that copy until commit or abort.
  auto found = transaction_.find(f.number);
  if (found == transaction_.end()) found = transaction_.emplace(f.number, f).first;
  return found->second;
}

DesfireCard::Bytes DesfireCard::readData(Params p) {
  // File number, 3-byte offset and 3-byte length.
  if (p.size() != 7) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  const DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if (f->type != DesfireFile::Standard && f->type != DesfireFile::Backup) return status(kParameterError);
  if (auto refused = refusedBy(*f, {Right::Read, Right::ReadWrite})) return status(*refused);
  const std::size_t offset = le24(&p[1]);
  std::size_t length = le24(&p[4]);
  // Length 0 reads to the end, but not when the offset is already at the end: for a 32-byte file,
  // offset 10 and length 0 read 22 bytes, offset 32 and length 0 or offset 30 and length 4 are
  // boundary errors.
  if (offset > f->size || (length == 0 && offset == f->size)) return status(kBoundaryError);
  if (length == 0) length = f->size - offset;
  if (offset + length > f->size) return status(kBoundaryError);
  // A backup file reads what was committed.
  const Bytes data(f->data.begin() + static_cast<long>(offset), f->data.begin() + static_cast<long>(offset + length));
  return answer(protect(*f, data));
}

DesfireCard::Bytes DesfireCard::writeData(Params p, bool record) {
  // Seven header bytes like readData, then the first part of the data.
  if (p.size() < 7) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  const bool isRecord = f->type == DesfireFile::LinearRecord || f->type == DesfireFile::CyclicRecord;
  const bool isData = f->type == DesfireFile::Standard || f->type == DesfireFile::Backup;
  if (record ? !isRecord : !isData) return status(kParameterError);
  if (auto refused = refusedBy(*f, {Right::Write, Right::ReadWrite})) return status(*refused);
  const std::size_t offset = le24(&p[1]);
  const std::size_t length = le24(&p[4]);
  if (length == 0) return status(kLengthError);
  // For record writes offset and length lie within one record of size bytes.
  if (offset + length > f->size) return status(kBoundaryError);
  // A full linear file refuses a write unless this transaction has already opened a new record,
  // since later writes go into that same record.
  if (record && f->type == DesfireFile::LinearRecord && !newRecord_.contains(f->number)) {
    const DesfireFile& current = transaction_.contains(f->number) ? transaction_.at(f->number) : *f;
    if (current.recordCount() >= f->maxRecords) return status(kBoundaryError);
  }
  const std::uint8_t number = f->number;
  pending_ = {};
  pending_.kind = Pending::Kind::Collect;
  // The data still to come is counted in protected bytes, so MAC or CRC and padding must arrive
  // too.
  pending_.expected = protectedLength(protection(*f), length);
  pending_.finish = [this, number, offset, length, record](const Bytes& sent) -> Bytes {
    // The file is looked up again by number when the last byte arrives.
    DesfireFile* target = file(number);
    if (target == nullptr) return status(kFileNotFound);
    const auto plain = unprotect(*target, sent, length);
    if (!plain) return status(kIntegrityError);
    // Standard files change at once and outside any transaction.
    if (!record && target->type == DesfireFile::Standard) {
      std::copy(plain->begin(), plain->end(), target->data.begin() + static_cast<long>(offset));
      markChanged();
      return status(kOk);
    }
    DesfireFile& w = working(*target);
    // The first record write of a transaction appends a zeroed record; later ones edit that
    // record.
    if (record && !newRecord_[number]) {
      w.data.resize(w.data.size() + w.size, 0x00);
      newRecord_[number] = true;
    }
    // Records are stored oldest first, so the open record is the last one: with 16-byte records
    // and 32 bytes held, the first write grows the data to 48 and writes from 32.
    const std::size_t base = record ? w.data.size() - w.size : 0;
    std::copy(plain->begin(), plain->end(), w.data.begin() + static_cast<long>(base + offset));
    return status(kOk);
  };
  return collect(p.subspan(7));
}

DesfireCard::Bytes DesfireCard::collect(Params part) {
  // Bytes are counted across frames: with 24 expected, a first part of 10 answers kAdditionalFrame
  // and a second of 14 runs finish.
  pending_.bytes.insert(pending_.bytes.end(), part.begin(), part.end());
  if (pending_.bytes.size() > pending_.expected) {
    // Too many bytes abort the whole write.
    pending_ = {};
    return status(kLengthError);
  }
  if (pending_.bytes.size() < pending_.expected) return status(kAdditionalFrame);
  Pending done = std::move(pending_);
  // pending_ is cleared before finish runs, so its result is final.
  pending_ = {};
  return done.finish(done.bytes);
}

DesfireCard::Bytes DesfireCard::getValue(Params p) {
  if (p.size() != 1) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  const DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if (f->type != DesfireFile::Value) return status(kParameterError);
  // Any of read, write or read-write rights may read the value.
  if (auto refused = refusedBy(*f, {Right::Read, Right::Write, Right::ReadWrite})) return status(*refused);
  Bytes value;
  // The committed value goes out; credits and debits of an open transaction are not seen.
  put32(value, f->value);
  return answer(protect(*f, value));
}

DesfireCard::Bytes DesfireCard::changeValue(std::uint8_t cmd, Params p) {
  if (p.empty()) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if (f->type != DesfireFile::Value) return status(kParameterError);
  // Credit needs the read-write right, debit any of read, write or read-write, and limited credit
  // write or read-write.
  const auto refused = cmd == kCredit  ? refusedBy(*f, {Right::ReadWrite})
                       : cmd == kDebit ? refusedBy(*f, {Right::Read, Right::Write, Right::ReadWrite})
                                       : refusedBy(*f, {Right::Write, Right::ReadWrite});
  if (refused) return status(*refused);
  const Bytes sent(p.begin() + 1, p.end());
  // The amount is four bytes, protected as the file's communication setting requires.
  if (sent.size() != protectedLength(protection(*f), 4)) return status(kLengthError);
  const auto plain = unprotect(*f, sent, 4);
  if (!plain) return status(kIntegrityError);
  const std::int64_t amount = le32(plain->data());
  if (amount < 0) return status(kParameterError);
  if (cmd == kLimitedCredit && !f->limitedCreditEnabled) return status(kPermissionDenied);
  DesfireFile& w = working(*f);
  // Computed in 64 bits so no sum can overflow before the limits are checked.
  std::int64_t next = w.value;
  if (cmd == kDebit) {
    next -= amount;
    if (next < w.lower) return status(kBoundaryError);
    // Debits add up for commit, which turns them into limited credit: value 100 with lower 0
    // debited by 30 becomes 70 and, committed without a credit, allows a limited credit of 30.
    debited_[f->number] += amount;
  } else {
    next += amount;
    if (next > w.upper) return status(kBoundaryError);
    if (cmd == kLimitedCredit) {
      // A limited credit may not exceed what is available and uses all of it up.
      if (amount > w.limitedCredit) return status(kBoundaryError);
      w.limitedCredit = 0;
    }
    credited_[f->number] = true;
  }
  w.value = static_cast<std::int32_t>(next);
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::readRecords(Params p) {
  if (p.size() != 7) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  const DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if (f->type != DesfireFile::LinearRecord && f->type != DesfireFile::CyclicRecord) return status(kParameterError);
  if (auto refused = refusedBy(*f, {Right::Read, Right::ReadWrite})) return status(*refused);
  const std::size_t records = f->recordCount();
  // Counted from the newest record.
  const std::size_t first = le24(&p[1]);  // 0 = the newest record
  std::size_t count = le24(&p[4]);        // 0 = all from there to the oldest
  if (first >= records) return status(kBoundaryError);
  if (count == 0) count = records - first;
  if (first + count > records) return status(kBoundaryError);
  // The records go out oldest first.
  Bytes data;
  for (std::size_t k = first + count; k-- > first;) {
    // Records are stored oldest first, so index k from the newest lies at position records - 1 -
    // k: with 5 records, first 1 and count 2 send records 2 then 3, the third and second newest.
    const std::size_t at = (records - 1 - k) * f->size;
    data.insert(data.end(), f->data.begin() + static_cast<long>(at), f->data.begin() + static_cast<long>(at + f->size));
  }
  // Only committed records are read.
  return answer(protect(*f, data));
}

DesfireCard::Bytes DesfireCard::clearRecordFile(Params p) {
  if (p.size() != 1) return status(kLengthError);
  if (application() == nullptr) return status(kPermissionDenied);
  DesfireFile* f = file(p[0]);
  if (f == nullptr) return status(kFileNotFound);
  if (f->type != DesfireFile::LinearRecord && f->type != DesfireFile::CyclicRecord) return status(kParameterError);
  // Clearing needs the read-write right and takes effect only on commit.
  if (auto refused = refusedBy(*f, {Right::ReadWrite})) return status(*refused);
  working(*f).data.clear();
  // The next record write must append a record again.
  newRecord_.erase(f->number);
  return status(kOk);
}

DesfireCard::Bytes DesfireCard::commitTransaction(Params p) {
  if (!p.empty()) return status(kLengthError);
  if (transaction_.empty()) return status(kNoChanges);
  // Each working copy replaces its file; files deleted in the meantime are skipped.
  for (auto& [number, w] : transaction_) {
    DesfireFile* f = file(number);
    if (f == nullptr) continue;
    if (w.type == DesfireFile::CyclicRecord) {
      // One record of a cyclic file is kept free for the next transaction.
      const std::size_t keep = w.maxRecords - 1;
      // The oldest records are dropped so at most maxRecords - 1 remain: with room for 4 records
      // of 8 bytes and 4 held, the first 8 bytes go.
      if (w.recordCount() > keep) w.data.erase(w.data.begin(), w.data.end() - static_cast<long>(keep * w.size));
    }
    if (w.type == DesfireFile::Value) {
      // A limited credit may give back what this transaction debited, unless it credited.
      if (credited_[number]) {
        w.limitedCredit = 0;
      } else if (debited_[number] > 0) {
        w.limitedCredit = static_cast<std::int32_t>(std::min<std::int64_t>(debited_[number], std::numeric_limits<std::int32_t>::max()));
      }
    }
    *f = std::move(w);
  }
  // The working copies and their counters are dropped and the image is marked changed.
  dropTransaction();
  markChanged();
  return status(kOk);
}

}  // namespace tw::sim

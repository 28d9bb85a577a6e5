/*
 * Drives one simulated reader, and every public call that touches changing state takes the
 * ReaderState mutex, so calls from different threads see one consistent reader. A command arrives
 * either split into code and data (execute) or whole (executeUnsplit). While the bootloader is
 * active, both paths hand it one joined frame. Otherwise the code is looked up in the firmware's
 * command set, and runLocked dispatches it to CommandHandler. shape then turns the outcome into a
 * Reply in the framing in force, and the Reply also carries the framing and line rate the reader
 * stands at afterwards. Continuous read mode produces replies without a command, through
 * nextSpontaneous and takeSpontaneous.
 */
#include "sim/ReaderModel.h"

#include "sim/src/CommandHandler.h"
#include "sim/src/HexText.h"
#include "sim/src/ReaderState.h"

namespace tw::sim {

namespace {

using Lock = std::lock_guard<std::mutex>;

// These are status bits for binary framing, which shape ORs together, so a failed Text answer
// carries both.
constexpr std::uint8_t kStatusFailed = 0x01;
constexpr std::uint8_t kStatusText = 0x04;  // display form 2: the answer reads as characters

// Binary framing passes the outcome bytes through unchanged and adds a status byte. Text framing
// has no status byte, so a Text outcome goes out as its characters and any other outcome as hex
// text of its bytes. For example, a failed byte outcome in binary framing gives status 0x01 and
// the same bytes.
Reply shape(const CommandOutcome& outcome, bool binaryFraming) {
  Reply reply;
  if (binaryFraming) {
    reply.data = outcome.bytes;
    reply.status = static_cast<std::uint8_t>((outcome.failed ? kStatusFailed : 0) |
                                             (outcome.form == CommandOutcome::Form::Text ? kStatusText : 0));
  } else if (outcome.form == CommandOutcome::Form::Text) {
    reply.data = outcome.bytes;
  } else {
    const auto text = toHex(outcome.bytes);
    reply.data.assign(text.begin(), text.end());
  }
  return reply;
}

// This views the bytes as characters without copying them, so the view is valid only while the
// bytes it points at live.
std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bootloader hears binary frames only and does not split codes from data.
std::optional<Reply> runBootloader(ReaderState& s, std::span<const std::uint8_t> payload, bool binaryFraming) {
  // Text-framed input gets no reply at all while the bootloader listens.
  if (!binaryFraming) return std::nullopt;
  const auto heard = s.bootloader.receive(payload, s.stationId());
  // A frame the bootloader takes without an answer produces no reply.
  if (!heard.answer) return std::nullopt;
  Reply reply = shape(*heard.answer, true);
  reply.binary = true;
  reply.baudRate = s.baudRate();
  if (heard.uploadComplete) {
    // The new firmware starts from the EEPROM the old one left.
    s.bootloader.leave();
    s.restart();
  }
  return reply;
}

std::optional<Reply> runLocked(ReaderState& s, const CommandEntry* entry,
                               std::span<const std::uint8_t> data, bool binaryFraming) {
  const auto now = ReaderModel::Clock::now();
  // Any command ends the continuous read mode.
  s.continuousRead = false;
  std::optional<CommandOutcome> outcome;
  // A null entry covers both an unknown code and, coming from execute, a known code with the wrong
  // data length. Both get the firmware's unknown-command answer.
  if (entry == nullptr || entry->action == Action::Unknown) {
    outcome = CommandHandler::unknown(s, binaryFraming);
  } else if (binaryFraming) {
    outcome = CommandHandler::run(s, entry->action, data, now);
  } else if (auto bytes = fromHexData(asText(data))) {
    outcome = CommandHandler::run(s, entry->action, *bytes, now);
  } else {
    outcome = CommandOutcome::marker('?');
  }
  // A stored copy of the card follows every change before the answer goes out.
  s.field.reportChanges();
  // An empty outcome means the command sends no answer. The state changes and the card report
  // above have still happened.
  if (!outcome) return std::nullopt;
  // A reset answers in the framing the reader restarted with.
  const bool framing = entry != nullptr && entry->action == Action::Reset ? s.binaryFraming() : binaryFraming;
  Reply reply = shape(*outcome, framing);
  // An activation answers before the jump into the bootloader; everything else as the reader
  // stands after the command.
  reply.binary = s.bootloader.active() ? binaryFraming : s.binaryFraming();
  reply.baudRate = s.baudRate();
  return reply;
}

// Rebuilds the whole frame for the bootloader by putting the code back in front of its data.
std::vector<std::uint8_t> joined(std::string_view code, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> payload(code.begin(), code.end());
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}

}  // namespace

ReaderModel::ReaderModel(ReaderSpec spec) : state_(std::make_unique<ReaderState>(std::move(spec))) {}
ReaderModel::~ReaderModel() = default;

// A fixed data length is checked against the code's entry. Binary framing counts one byte per data
// byte, and text framing counts two hex characters. For an entry with dataBytes 4, text data must
// be exactly 8 characters; 7 or 9 turn the entry into nullptr, and the reader answers as for an
// unknown code. Entries with kVariableData accept any length.
std::optional<Reply> ReaderModel::execute(std::string_view code, std::span<const std::uint8_t> data,
                                          bool binaryFraming) {
  Lock lock(state_->mutex);
  if (state_->bootloader.active()) return runBootloader(*state_, joined(code, data), binaryFraming);
  const auto* entry = findCode(state_->profile.commands, code);
  if (entry != nullptr && entry->dataBytes != kVariableData) {
    const auto units = static_cast<std::size_t>(binaryFraming ? 1 : 2);
    if (data.size() != static_cast<std::size_t>(entry->dataBytes) * units) entry = nullptr;
  }
  return runLocked(*state_, entry, data, binaryFraming);
}

// findCommand picks the code off the front of the whole command, using one or two units per data
// byte as execute does, and the rest becomes the data. With no match, the whole command is passed
// as data, and runLocked answers it as unknown.
std::optional<Reply> ReaderModel::executeUnsplit(std::span<const std::uint8_t> command,
                                                 bool binaryFraming) {
  Lock lock(state_->mutex);
  if (state_->bootloader.active()) return runBootloader(*state_, command, binaryFraming);
  const auto* entry = findCommand(state_->profile.commands, asText(command), binaryFraming ? 1 : 2);
  const auto data = entry != nullptr ? command.subspan(entry->code.size()) : command;
  return runLocked(*state_, entry, data, binaryFraming);
}

// Returns how many leading bytes form the command code. It returns 0 when no code matches or the
// bootloader is active.
std::size_t ReaderModel::codeLength(std::span<const std::uint8_t> command, bool binaryFraming) const {
  Lock lock(state_->mutex);
  // The bootloader's commands are whole frames; it has no codes to split off.
  if (state_->bootloader.active()) return 0;
  const auto* entry = findCommand(state_->profile.commands, asText(command), binaryFraming ? 1 : 2);
  return entry != nullptr ? entry->code.size() : 0;
}

// Tells how many characters at the front of pending form one complete text command with
// fixed-length data. It returns 0 when more must arrive or the length cannot be known: it waits
// while pending could still grow into a longer code, and gives up on variable data. Example: a
// one-character code with dataBytes 2 needs 1 + 2*2 = 5 characters, so a pending of 3 characters
// gives 0 and one of 6 gives 5.
std::size_t ReaderModel::completeTextCommand(std::string_view pending) const {
  Lock lock(state_->mutex);
  const auto set = state_->profile.commands;
  if (state_->bootloader.active()) return 0;
  if (pending.empty() || startsLongerCode(set, pending)) return 0;
  const auto* entry = longestPrefix(set, pending);
  if (entry == nullptr || entry->dataBytes == kVariableData) return 0;
  const std::size_t length = entry->code.size() + 2 * static_cast<std::size_t>(entry->dataBytes);
  return pending.size() >= length ? length : 0;
}

bool ReaderModel::continuousRead() const {
  Lock lock(state_->mutex);
  return state_->continuousRead;
}

// This is empty when continuous read is off. Otherwise it is the time the next report falls due,
// which may already be past.
std::optional<ReaderModel::Clock::time_point> ReaderModel::nextSpontaneous() const {
  Lock lock(state_->mutex);
  if (!state_->continuousRead) return std::nullopt;
  return state_->nextReport;
}

// Gives at most one reply: the UID of a reachable card, in the reader's current framing. With no
// reachable card, the slot passes with nothing sent. Example: with interval 100 ms, nextReport at
// 1000 ms and now at 1350 ms, one report goes out. nextReport becomes 1100, which is not after
// now, so it moves to 1450.
std::vector<Reply> ReaderModel::takeSpontaneous(Clock::time_point now) {
  Lock lock(state_->mutex);
  auto& s = *state_;
  std::vector<Reply> replies;
  if (!s.continuousRead || now < s.nextReport) return replies;
  if (s.reachableCard() != nullptr) {
    Reply reply = shape(CommandOutcome::ofBytes(s.field.image()->uid), s.binaryFraming());
    reply.binary = s.binaryFraming();
    reply.baudRate = s.baudRate();
    replies.push_back(std::move(reply));
  }
  // A late caller gets one report, not a burst of missed ones.
  s.nextReport += s.continuousInterval;
  if (s.nextReport <= now) s.nextReport = now + s.continuousInterval;
  return replies;
}

void ReaderModel::setContinuousInterval(std::chrono::milliseconds interval) {
  Lock lock(state_->mutex);
  // A zero or negative interval is raised to 1 ms. With zero, nextReport would never move past
  // now, and takeSpontaneous would report on every call.
  state_->continuousInterval = interval > std::chrono::milliseconds::zero() ? interval : std::chrono::milliseconds(1);
}

// spec and profile are const members fixed at construction, so this getter and the other spec- and
// profile-based ones take no lock.
const std::string& ReaderModel::version() const { return state_->spec.version; }

int ReaderModel::familyCode() const { return state_->profile.familyCode; }

std::uint8_t ReaderModel::stationId() const {
  Lock lock(state_->mutex);
  return state_->stationId();
}

int ReaderModel::baudRate() const {
  Lock lock(state_->mutex);
  return state_->baudRate();
}

bool ReaderModel::binaryFraming() const {
  Lock lock(state_->mutex);
  return state_->binaryFraming();
}

bool ReaderModel::statusPrefix() const { return state_->spec.statusPrefix; }

std::string_view ReaderModel::lineEnd() const { return state_->profile.lineEnd; }

// The banner is empty in binary framing or when the startup-message bit is set in the running
// registers. Otherwise it is the firmware version.
std::string ReaderModel::banner() const {
  Lock lock(state_->mutex);
  return state_->binaryFraming() || state_->quietAfterReset() ? std::string() : state_->spec.version;
}

std::size_t ReaderModel::eepromSize() const { return state_->eeprom.size(); }

// An address at or past the EEPROM size gives no value instead of reading out of range.
std::optional<std::uint8_t> ReaderModel::eeprom(std::uint8_t address) const {
  Lock lock(state_->mutex);
  if (address >= state_->eeprom.size()) return std::nullopt;
  return state_->eeprom[address];
}

// A write past the EEPROM size is refused and reported as false. A write to EEPROM reaches the
// running registers only at the next restart.
bool ReaderModel::setEeprom(std::uint8_t address, std::uint8_t value) {
  Lock lock(state_->mutex);
  if (address >= state_->eeprom.size()) return false;
  state_->eeprom[address] = value;
  return true;
}

// The running registers are the copy loaded from EEPROM at the last restart, and they may differ
// from EEPROM since then.
std::optional<std::uint8_t> ReaderModel::runningRegister(std::uint8_t address) const {
  Lock lock(state_->mutex);
  if (address >= state_->running.size()) return std::nullopt;
  return state_->running[address];
}

void ReaderModel::reset() {
  Lock lock(state_->mutex);
  // restart reloads the running registers and ends the session before the bootloader decision
  // below.
  state_->restart();
  // Only a reader whose old firmware is still whole can start it again.
  if (!state_->bootloader.firmwareTouched()) state_->bootloader.leave();
}

// The return value tells whether the field holds a card image after the placement. False means the
// field took no card.
bool ReaderModel::placeCard(Card card, CardObserver onChange) {
  Lock lock(state_->mutex);
  state_->field.place(std::move(card), std::move(onChange));
  return state_->field.image().has_value();
}

void ReaderModel::removeCard() {
  Lock lock(state_->mutex);
  state_->field.remove();
}

std::optional<Card> ReaderModel::card() const {
  Lock lock(state_->mutex);
  return state_->field.image();
}

std::vector<std::uint8_t> ReaderModel::userPortSent() const {
  Lock lock(state_->mutex);
  return state_->userPortSent;
}

bool ReaderModel::antennaOn() const {
  Lock lock(state_->mutex);
  return state_->antennaOn;
}

char ReaderModel::led() const {
  Lock lock(state_->mutex);
  return state_->led;
}

std::uint8_t ReaderModel::userPort() const {
  Lock lock(state_->mutex);
  return state_->userPort;
}

void ReaderModel::limitSamSpeeds(std::vector<std::uint8_t> accepted) {
  Lock lock(state_->mutex);
  state_->sam.limitSpeeds(std::move(accepted));
}

}  // namespace tw::sim

namespace tw::sim {

bool ReaderModel::inBootloader() const {
  Lock lock(state_->mutex);
  return state_->bootloader.active();
}

// Continuous read and any MIFARE login end first, because from here on the bootloader answers
// instead of the firmware.
void ReaderModel::enterBootloader() {
  Lock lock(state_->mutex);
  state_->continuousRead = false;
  state_->endLogin();
  state_->bootloader.enter();
}

// Hands the bootloader the file and key that later upload frames are checked against, and returns
// the bootloader's verdict.
bool ReaderModel::expectFirmware(std::span<const std::uint8_t> file, const FirmwareKey& key) {
  Lock lock(state_->mutex);
  return state_->bootloader.expect(file, key);
}

void ReaderModel::answerUploadFrames(std::vector<std::uint8_t> answer, unsigned count) {
  Lock lock(state_->mutex);
  state_->bootloader.answerNextFrames(std::move(answer), count);
}

std::vector<std::uint8_t> ReaderModel::uploadedImage() const {
  Lock lock(state_->mutex);
  return state_->bootloader.received();
}

std::size_t ReaderModel::uploadFramesHeard() const {
  Lock lock(state_->mutex);
  return state_->bootloader.framesHeard();
}

unsigned ReaderModel::completedUploads() const {
  Lock lock(state_->mutex);
  return state_->bootloader.completedUploads();
}

}  // namespace tw::sim

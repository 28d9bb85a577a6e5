#include "sim/ReaderModel.h"

#include "CommandHandler.h"
#include "HexText.h"
#include "ReaderState.h"

namespace tw::sim {

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr std::uint8_t kStatusFailed = 0x01;
constexpr std::uint8_t kStatusText = 0x04;  // display form 2: the answer reads as characters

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

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<Reply> runLocked(ReaderState& s, const CommandEntry* entry,
                               std::span<const std::uint8_t> data, bool binaryFraming) {
  const auto now = ReaderModel::Clock::now();
  // Any command ends the continuous read mode.
  s.continuousRead = false;
  std::optional<CommandOutcome> outcome;
  if (entry == nullptr || entry->action == Action::Unknown) {
    outcome = CommandHandler::unknown(s, binaryFraming);
  } else if (binaryFraming) {
    outcome = CommandHandler::run(s, entry->action, data, now);
  } else if (auto bytes = fromHexData(asText(data))) {
    outcome = CommandHandler::run(s, entry->action, *bytes, now);
  } else {
    outcome = CommandOutcome::marker('?');
  }
  if (!outcome) return std::nullopt;
  // A reset answers in the framing the reader restarted with.
  const bool framing = entry != nullptr && entry->action == Action::Reset ? s.binaryFraming() : binaryFraming;
  return shape(*outcome, framing);
}

}  // namespace

ReaderModel::ReaderModel(ReaderSpec spec) : state_(std::make_unique<ReaderState>(std::move(spec))) {}
ReaderModel::~ReaderModel() = default;

std::optional<Reply> ReaderModel::execute(std::string_view code, std::span<const std::uint8_t> data,
                                          bool binaryFraming) {
  Lock lock(state_->mutex);
  const auto* entry = findCode(state_->profile.commands, code);
  if (entry != nullptr && entry->dataBytes != kVariableData) {
    const auto units = static_cast<std::size_t>(binaryFraming ? 1 : 2);
    if (data.size() != static_cast<std::size_t>(entry->dataBytes) * units) entry = nullptr;
  }
  return runLocked(*state_, entry, data, binaryFraming);
}

std::optional<Reply> ReaderModel::executeUnsplit(std::span<const std::uint8_t> command,
                                                 bool binaryFraming) {
  Lock lock(state_->mutex);
  const auto* entry = findCommand(state_->profile.commands, asText(command), binaryFraming ? 1 : 2);
  const auto data = entry != nullptr ? command.subspan(entry->code.size()) : command;
  return runLocked(*state_, entry, data, binaryFraming);
}

std::size_t ReaderModel::codeLength(std::span<const std::uint8_t> command, bool binaryFraming) const {
  Lock lock(state_->mutex);
  const auto* entry = findCommand(state_->profile.commands, asText(command), binaryFraming ? 1 : 2);
  return entry != nullptr ? entry->code.size() : 0;
}

std::size_t ReaderModel::completeTextCommand(std::string_view pending) const {
  Lock lock(state_->mutex);
  const auto set = state_->profile.commands;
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

std::optional<ReaderModel::Clock::time_point> ReaderModel::nextSpontaneous() const {
  Lock lock(state_->mutex);
  if (!state_->continuousRead) return std::nullopt;
  return state_->nextReport;
}

std::vector<Reply> ReaderModel::takeSpontaneous(Clock::time_point now) {
  Lock lock(state_->mutex);
  auto& s = *state_;
  std::vector<Reply> replies;
  if (!s.continuousRead || now < s.nextReport) return replies;
  if (s.antennaOn && s.card) {
    replies.push_back(shape(CommandOutcome::ofBytes(s.card->uid), s.binaryFraming()));
  }
  // A late caller gets one report, not a burst of missed ones.
  s.nextReport += s.continuousInterval;
  if (s.nextReport <= now) s.nextReport = now + s.continuousInterval;
  return replies;
}

void ReaderModel::setContinuousInterval(std::chrono::milliseconds interval) {
  Lock lock(state_->mutex);
  state_->continuousInterval = interval > std::chrono::milliseconds::zero() ? interval : std::chrono::milliseconds(1);
}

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

std::string ReaderModel::banner() const {
  Lock lock(state_->mutex);
  return state_->binaryFraming() || state_->quietAfterReset() ? std::string() : state_->spec.version;
}

std::size_t ReaderModel::eepromSize() const { return state_->eeprom.size(); }

std::optional<std::uint8_t> ReaderModel::eeprom(std::uint8_t address) const {
  Lock lock(state_->mutex);
  if (address >= state_->eeprom.size()) return std::nullopt;
  return state_->eeprom[address];
}

bool ReaderModel::setEeprom(std::uint8_t address, std::uint8_t value) {
  Lock lock(state_->mutex);
  if (address >= state_->eeprom.size()) return false;
  state_->eeprom[address] = value;
  return true;
}

std::optional<std::uint8_t> ReaderModel::runningRegister(std::uint8_t address) const {
  Lock lock(state_->mutex);
  if (address >= state_->running.size()) return std::nullopt;
  return state_->running[address];
}

void ReaderModel::reset() {
  Lock lock(state_->mutex);
  state_->restart();
}

void ReaderModel::placeCard(Card card) {
  Lock lock(state_->mutex);
  state_->card = std::move(card);
  state_->loggedInSector.reset();
}

void ReaderModel::removeCard() {
  Lock lock(state_->mutex);
  state_->card.reset();
  state_->loggedInSector.reset();
}

std::optional<Card> ReaderModel::card() const {
  Lock lock(state_->mutex);
  return state_->card;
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

}  // namespace tw::sim

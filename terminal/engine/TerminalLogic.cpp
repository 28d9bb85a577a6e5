#include "terminal/engine/TerminalLogic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "readerlib/AsciiCase.h"
#include "readerlib/ReaderApi.h"
#include "terminal/CommandNames.h"
#include "terminal/MacroFile.h"
#include "terminal/SystemCommand.h"

namespace tw {
namespace {

// The names whose support enables a quick button.
void EnableButtonOf(std::string_view name, TerminalEnabling& enabling) {
  if (name == "antenna on") enabling.antennaOn = true;
  if (name == "antenna off") enabling.antennaOff = true;
  if (name == "continuous read") enabling.continuousRead = enabling.stopContinuousRead = true;
  if (name == "highspeed select") enabling.highspeedSelect = true;
  if (name == "reset") enabling.reset = true;
  if (name == "select") enabling.select = true;
}

// Resets in a row that one macro step follows before it leaves the rest to the next tick, so a
// macro of nothing but resets cannot hold the tick.
constexpr int kResetsPerStep = 16;

}  // namespace

std::string ResponseTimeText(double milliseconds) {
  char text[48];
  // A reader may answer before the time the line would need to carry the command has passed;
  // no answer comes before its question.
  std::snprintf(text, sizeof text, "(%0.2f ms)", std::max(0.0, milliseconds));
  return text;
}

std::string_view PcscFailureMessage(long result) {
  if (result == TerminalLogic::kUnknownErrorResult) return kPcscUnknownCommand;
  if (result == TerminalLogic::kRemovedCardResult || result == TerminalLogic::kNoCardResult) return kPcscNoCard;
  return kPcscCannotSend;
}

TerminalLogic::TerminalLogic(ReaderConnection& connection, LogDocument& log, const TerminalClock* clock)
    : connection_(connection), log_(log), clock_(clock != nullptr ? *clock : steadyClock_) {}

// ---- macros -------------------------------------------------------------------------------

void TerminalLogic::LoadMacros(const std::filesystem::path& file) {
  macroFile_ = file;
  macros_ = ::tw::LoadMacroFile(file);
}

std::string MacroSaveFailureText(const std::filesystem::path& file) {
  return "The macros could not be saved to \"" + file.string() +
         "\". Check that its folder can be written, or press Cancel to drop the changes.";
}

bool TerminalLogic::AcceptMacros(MacroTable table) {
  if (macroFile_.empty() || !SaveMacroFile(macroFile_, table)) return false;
  macros_ = std::move(table);
  Refresh();
  return true;
}

// ---- connection ---------------------------------------------------------------------------

void TerminalLogic::Refresh() {
  const bool open = connection_.IsOpen();
  const bool pcsc = IsPcsc();
  std::string remembered = commandLine_;
  if (remembered.empty() && pcsc) remembered = kApduLine;

  std::vector<std::string> list;
  for (const auto& entry : macros_) list.push_back("\"" + entry.first + "\"");

  StopSending();
  CancelSleep();
  goneReported_ = false;

  TerminalEnabling enabling;
  Reader* reader = connection_.SerialReader();
  if (open) {
    if (pcsc) {
      list.emplace_back(kApduLine);
      enabling.reset = true;
    }
    for (std::string_view name : kTerminalCommandNames) {
      if (!IsCommandSupported(reader, name)) continue;
      list.emplace_back(name);
      EnableButtonOf(name, enabling);
    }
    enabling.sendData = enabling.logTiming = enabling.loop = true;
    enabling.debugOutput = enabling.broadcast = !pcsc;
  } else if (remembered == kApduLine) {
    remembered.clear();
  }
  std::stable_sort(list.begin(), list.end(), LessIgnoreCase);

  commandList_ = std::move(list);
  enabling_ = enabling;
  options_.debugOutput = false;
  options_.logTiming = false;
  // The box is cleared, so the trace of a reader that stayed open stops as well.
  if (open && !pcsc) SetDebugTrace(reader, 0);
  commandLine_ = std::move(remembered);
  log_.SetStatusMode(open ? GetStatusMode(reader) : 0);
  Changed();
  Notify();
}

// ---- command line and history -------------------------------------------------------------

void TerminalLogic::SetCommandLine(std::string text) {
  if (text == commandLine_) return;
  commandLine_ = std::move(text);
  Changed();
  Notify();
}

void TerminalLogic::ChooseCommand(std::string name) {
  commandLine_ = CompleteCommandName(name).value_or(std::move(name));
  Changed();
  Notify();
}

void TerminalLogic::ClearHistory() {
  history_.clear();
  historySelection_ = -1;
  Changed();
  Notify();
}

void TerminalLogic::ChooseHistory(std::size_t index) {
  if (index >= history_.size()) return;
  commandLine_ = history_[index];
  historySelection_ = static_cast<int>(index);
  Changed();
  if (options_.automaticSend && connection_.IsOpen()) SendData();
  Notify();
}

void TerminalLogic::AddHistory(const std::string& line) {
  std::erase_if(history_, [&line](const std::string& entry) { return EqualsIgnoreCase(entry, line); });
  history_.insert(history_.begin(), line);
  historySelection_ = 0;
  Changed();
}

// ---- options ------------------------------------------------------------------------------

void TerminalLogic::SetLogTiming(bool on) {
  options_.logTiming = on;
  if (on) log_.AppendLog(kLogTimingNotice, kLogBlue);
  Changed();
  Notify();
}

void TerminalLogic::SetDebugOutput(bool on) {
  options_.debugOutput = on;
  if (connection_.IsOpen()) SetDebugTrace(connection_.SerialReader(), on ? 1 : 0);
  Changed();
  Notify();
}

void TerminalLogic::SetBroadcast(bool on) {
  options_.broadcast = on;
  Changed();
  Notify();
}

void TerminalLogic::SetLoop(bool on) {
  options_.loop = on;
  if (!on) {
    StopSending();
    CancelSleep();
  }
  Changed();
  Notify();
}

void TerminalLogic::SetHideRemarks(bool on) {
  options_.hideRemarks = on;
  Changed();
  Notify();
}

void TerminalLogic::SetAutomaticSend(bool on) {
  options_.automaticSend = on;
  Changed();
  Notify();
}

void TerminalLogic::SetHighSpeedIndex(int index) {
  options_.highSpeedIndex = index >= 0 && index <= 3 ? index : 0;
  Changed();
  Notify();
}

void TerminalLogic::ApplyOptions(const TerminalOptions& options) {
  options_ = options;
  if (options_.highSpeedIndex < 0 || options_.highSpeedIndex > 3) options_.highSpeedIndex = 0;
  if (!options_.loop) {
    StopSending();
    CancelSleep();
  }
  if (connection_.IsOpen()) SetDebugTrace(connection_.SerialReader(), options_.debugOutput ? 1 : 0);
  Changed();
  Notify();
}

std::uint8_t TerminalLogic::HighspeedParameter() const {
  static constexpr std::array<std::uint8_t, 4> kRates{0x00, 0x02, 0x04, 0x08};
  const FirmwareFamily family = connection_.FamilyCode();
  const std::uint8_t longFrames =
      family == FirmwareFamily::Zwyn2 || family == FirmwareFamily::Plenivox1 ? 0x80 : 0x00;
  return static_cast<std::uint8_t>(kRates[static_cast<std::size_t>(options_.highSpeedIndex & 3)] | longFrames);
}

bool TerminalLogic::Sleeping() const { return clock_.Now() < resumeAt_; }

// ---- sending ------------------------------------------------------------------------------

bool TerminalLogic::IsPcsc() const { return connection_.DeviceType() != kDeviceSerial; }

LineOptions TerminalLogic::CurrentLineOptions() const {
  LineOptions options;
  options.binary = !connection_.IsAscii();
  options.hideRemarks = options_.hideRemarks;
  Reader* reader = connection_.SerialReader();
  // A name of the command table stays a name even where the family does not spell it (Sendable
  // then refuses it) rather than turning into a raw code with its blanks removed. Behind PC/SC
  // no name is translated: every command is a raw code.
  options.isKnownCommand = [reader, pcsc = IsPcsc()](std::string_view name) {
    return !pcsc && (IsCommandSupported(reader, name) || LookupCommand(name) != 0);
  };
  return options;
}

void TerminalLogic::TakeRemark(const ParsedLine& line) {
  if (line.remark) log_.SetPendingRemark(*line.remark);
}

bool TerminalLogic::Sendable(const ParsedLine& line) {
  Reader* reader = connection_.SerialReader();
  // The library would send the data of a name this family does not spell alone, which the
  // reader takes for a command (78h in binary framing is "x"): nothing goes out, nothing comes.
  if (!IsPcsc() && LookupCommand(line.command) != 0 && !IsCommandSupported(reader, line.command)) {
    // The host hears of the command all the same: its failure is this command's.
    ReportExchange(line.command, line.Data());
    LogFailure(TerminalFailure::NoAnswer, kNoAnswerText);
    return false;
  }
  // Data that fits the buffer may still not fit one frame with its command code; such a
  // command is never sent, so nothing is waited for either.
  const bool fitsFrame = IsPcsc() || !IsCommandTooLong(reader, line.command, line.Data());
  if (line.FitsDataBuffer() && fitsFrame) return true;
  LogFailure(TerminalFailure::DataTooLong, kDataTooLong);
  return false;
}

void TerminalLogic::StopSending() {
  runner_.Stop();
  pending_ = ParsedLine{};
  if (sending_) Changed();
  sending_ = false;
}

void TerminalLogic::StartSending(ParsedLine line) {
  pending_ = std::move(line);
  sending_ = true;
  Changed();
}

void TerminalLogic::SendData() {
  if (!connection_.IsOpen()) return;
  if (sending_ || ((options_.loop || runner_.IsRunning()) && HasPending())) {
    StopSending();
    CancelSleep();
    Notify();
    return;
  }
  const std::string line = commandLine_;
  switch (ClassifyLine(line)) {
    case LineKind::Empty:
      return;
    case LineKind::SystemCommand:
      RunSystemCommand(line);
      Notify();
      return;
    case LineKind::MacroCall:
    case LineKind::Command:
      break;
  }
  AddHistory(line);

  const LineOptions lineOptions = CurrentLineOptions();
  ParsedLine parsed;
  bool macro = false;
  if (const auto key = MacroCallKey(line)) {
    const auto found = macros_.find(*key);
    if (found == macros_.end() || found->second.empty()) {
      Notify();
      return;
    }
    // A macro checks its own answers only.
    expectations_ = {};
    lastAnswer_.reset();
    Changed();
    // A first line that is a reset leaves the runner stopped: the reopen ends the macro anyway.
    parsed = runner_.Start(found->second, lineOptions).line;
    macro = true;
  } else {
    parsed = ParseCommandLine(line, lineOptions);
  }
  TakeRemark(parsed);
  ::tw::SetBroadcast(connection_.SerialReader(), options_.broadcast ? 1 : 0);

  if (!parsed.IsSystemCommand() && parsed.IsReset()) {
    lastAnswer_.reset();
    connection_.ResetAndReconnect();
  } else if (macro) {
    // The tick sends it: a line that cannot be sent is skipped there like any later one.
    StartSending(std::move(parsed));
  } else if (Sendable(parsed)) {
    if (options_.loop) {
      StartSending(std::move(parsed));
    } else {
      SingleSend(parsed);
    }
  }
  Notify();
}

void TerminalLogic::SingleSend(const ParsedLine& line) {
  if (!line.IsEmpty()) lastAnswer_.reset();
  if (line.IsEmpty()) {
    // A line that was only a remark: nothing to send; what the reader sent unasked is shown.
    if (!IsPcsc()) IdlePoll();
  } else if (IsPcsc()) {
    PcscExchange(line);
  } else if (options_.logTiming) {
    TimedExchange(line.command, line.Data());
  } else {
    const DataBuffer data = line.Data();
    ReportExchange(line.command, data);
    connection_.Send(line.command, data);
    EndIfDeviceGone(!connection_.LineAlive());
  }
}

void TerminalLogic::RunQuickCommand(QuickCommand command) {
  if (!connection_.IsOpen()) return;
  ParsedLine line;
  line.binary = !connection_.IsAscii();
  switch (command) {
    case QuickCommand::Reset:
      lastAnswer_.reset();
      connection_.ResetAndReconnect();
      Notify();
      return;
    case QuickCommand::Select: line.command = "select"; break;
    case QuickCommand::ContinuousRead: line.command = "continuous read"; break;
    case QuickCommand::StopContinuousRead: line.command = "."; break;
    case QuickCommand::AntennaOn: line.command = "antenna on"; break;
    case QuickCommand::AntennaOff: line.command = "antenna off"; break;
    case QuickCommand::HighspeedSelect: {
      line.command = "highspeed select";
      const std::uint8_t parameter = HighspeedParameter();
      if (line.binary) {
        line.dataBytes.push_back(parameter);
      } else {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(parameter));
        line.dataText = digits;
      }
      break;
    }
  }
  SingleSend(line);
  Notify();
}

void TerminalLogic::TimedExchange(std::string_view command, const DataBuffer& data) {
  lastAnswer_.reset();
  Reader* reader = connection_.SerialReader();
  StartResponseTimer(reader);
  ReportExchange(command, data);
  DataBuffer answer{};
  connection_.Transceive(command, data, answer);
  lastStatus_ = TakeLastStatus(reader);
  if (EndIfDeviceGone(!connection_.LineAlive())) return;
  if (!IsEmptyData(answer)) LightLed();
  LogAnswer(answer);
  const double ms = GetResponseTime(reader);
  if (TakeAnswerTooLong(reader)) {
    LogFailure(TerminalFailure::AnswerTooLong, kAnswerTooLong);
  } else if (ms == 0) {
    LogFailure(TerminalFailure::NoAnswer, kNoAnswerText);
  } else {
    log_.AppendLog(ResponseTimeText(ms), kLogBlue);
    if (host_ != nullptr) host_->ResponseTimed(std::max(0.0, ms));
  }
  // The trace belongs to this exchange: taken now, before anything the next tick collects.
  MoveTraceToLog();
}

void TerminalLogic::LoopExchange(const ParsedLine& line) {
  // An answer from before this line must not pass for its answer, even when it is not sent.
  lastAnswer_.reset();
  if (!Sendable(line)) return;
  if (options_.logTiming) {
    TimedExchange(line.command, line.Data());
    return;
  }
  Reader* reader = connection_.SerialReader();
  const DataBuffer data = line.Data();
  ReportExchange(line.command, data);
  DataBuffer answer{};
  connection_.Transceive(line.command, data, answer);
  if (EndIfDeviceGone(!connection_.LineAlive())) return;
  if (TakeAnswerTooLong(reader)) {
    LogFailure(TerminalFailure::AnswerTooLong, kAnswerTooLong);
  } else if (IsEmptyData(answer)) {
    LogFailure(TerminalFailure::NoAnswer, kNoAnswerText);
  }
  lastStatus_ = TakeLastStatus(reader);
  if (!IsEmptyData(answer)) LightLed();
  LogAnswer(answer);
}

void TerminalLogic::PcscExchange(const ParsedLine& line) {
  lastAnswer_.reset();
  if (!Sendable(line)) return;
  const TerminalClock::TimePoint start = clock_.Now();
  std::vector<std::uint8_t> answer(kPcscAnswerSize);
  std::size_t length = 0;
  std::vector<std::uint8_t> data = line.dataBytes;
  if (!line.binary) data.assign(line.dataText.begin(), line.dataText.end());
  if (host_ != nullptr) host_->ExchangeStarted(line.command, data, !line.binary);

  const long result = EqualsIgnoreCase(line.command, "APDU")
                          ? connection_.PcscTransmit(data, answer, length)
                          : connection_.PcscControl(line.command, data, answer, length);
  const double elapsed = std::chrono::duration<double, std::milli>(clock_.Now() - start).count();

  if (EndIfDeviceGone(IsPcscDeviceGone(result))) {
    return;
  } else if (result != 0) {
    LogFailure(TerminalFailure::PcscFailure, PcscFailureMessage(result), {}, result);
  } else {
    if (length == 0) {
      LogFailure(TerminalFailure::PcscNoData, kPcscNoData);
    } else {
      // PC/SC answers carry no status prefix: always hexadecimal.
      log_.SetStatusMode(0);
      const std::span<const std::uint8_t> bytes(answer.data(), std::min(length, answer.size()));
      const std::size_t firstRun = log_.RunCount();
      log_.AppendLog(bytes, kLogGrey);
      RememberAnswer(firstRun);
      if (host_ != nullptr) host_->AnswerLogged({bytes, false, kNoStatus});
    }
    if (options_.logTiming) {
      log_.AppendLog(ResponseTimeText(elapsed), kLogBlue);
      if (host_ != nullptr) host_->ResponseTimed(std::max(0.0, elapsed));
    }
    if (led_ != LedState::Green) Changed();
    led_ = LedState::Green;
    ledCounter_ = 0;
  }
}

void TerminalLogic::IdlePoll() {
  Reader* reader = connection_.SerialReader();
  const int reads = connection_.IsAscii() ? 1 : kIdleReadsPerTick;
  for (int read = 0; read < reads; ++read) {
    DataBuffer answer{};
    ReadAnswer(reader, answer);
    if (TakeAnswerTooLong(reader)) log_.AppendLog(kAnswerTooLong, kLogRed);
    if (IsEmptyData(answer)) {
      // Said once: the idle poll goes on every tick while the window stays open.
      if (!goneReported_) EndIfDeviceGone(!connection_.LineAlive());
      return;
    }
    lastStatus_ = TakeLastStatus(reader);
    LightLed();
    LogAnswer(answer);
  }
}

bool TerminalLogic::EndIfDeviceGone(bool gone) {
  if (!gone) return false;
  LogFailure(TerminalFailure::DeviceGone, kDeviceGone);
  goneReported_ = true;
  StopSending();
  CancelSleep();
  return true;
}

void TerminalLogic::LogAnswer(const DataBuffer& answer) {
  const std::uint8_t mode = GetStatusMode(connection_.SerialReader());
  const bool ascii = connection_.IsAscii();
  log_.SetStatusMode(mode);
  log_.SetLastStatus(lastStatus_);
  const std::size_t firstRun = log_.RunCount();
  log_.AppendReceived(answer, ascii, kLogBlack);
  RememberAnswer(firstRun);
  if (host_ == nullptr) return;
  TerminalAnswer shown;
  if (ascii) {
    const std::string_view text = TextOf(answer);
    shown.bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    shown.text = true;
  } else {
    shown.bytes = CountedOf(answer);
    // Mode 2: the reader puts a status byte in front of every answer.
    shown.status = mode == 2 ? lastStatus_ : kNoStatus;
  }
  host_->AnswerLogged(shown);
}

void TerminalLogic::RememberAnswer(std::size_t firstRun) {
  std::string shown;
  for (const LogRun& run : log_.RunsFrom(firstRun)) {
    // The remark in front is the macro's, not the reader's.
    if (run.colour != kLogGreen) shown += run.text;
  }
  // Hex bytes are logged with a blank after each, and each entry ends its paragraph.
  const std::size_t end = shown.find_last_not_of(" \t\r\n");
  shown.erase(end == std::string::npos ? 0 : end + 1);
  // An empty answer logs nothing: there is still no answer.
  if (!shown.empty()) lastAnswer_ = std::move(shown);
}

void TerminalLogic::LogFailure(TerminalFailure failure, std::string_view text, std::string_view line,
                               long pcscResult) {
  log_.AppendLog(text, kLogRed);
  if (host_ != nullptr) host_->FailureLogged({failure, line, pcscResult, text});
}

void TerminalLogic::ReportExchange(std::string_view command, const DataBuffer& data) {
  if (host_ == nullptr) return;
  if (connection_.IsAscii()) {
    const std::string_view text = TextOf(data);
    host_->ExchangeStarted(command, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true);
  } else {
    host_->ExchangeStarted(command, CountedOf(data), false);
  }
}

void TerminalLogic::MoveTraceToLog() {
  if (!options_.debugOutput) return;
  const std::string trace = TakeDebugTrace(connection_.SerialReader());
  if (trace.empty()) return;
  log_.AppendLog(trace, kLogGrey);
  if (host_ != nullptr) host_->TraceLogged(trace);
}

void TerminalLogic::LightLed() {
  const bool failed = GetStatusMode(connection_.SerialReader()) > 1 && (lastStatus_ & 0x01) != 0;
  const LedState state = failed ? LedState::Red : LedState::Green;
  if (state != led_) Changed();
  led_ = state;
  ledCounter_ = 0;
}

void TerminalLogic::DecayLed() {
  if (ledCounter_ < kLedHold) {
    ++ledCounter_;
    return;
  }
  if (led_ != LedState::Dark) Changed();
  led_ = LedState::Dark;
  ledCounter_ = 0;
}

// ---- system commands and macros -----------------------------------------------------------

void TerminalLogic::RunSystemCommand(std::string_view line) {
  const SystemCommand command = ParseSystemCommand(line);
  switch (command.kind) {
    case SystemCommandKind::ClearView:
      log_.ClearLog();
      break;
    case SystemCommandKind::Sleep:
      resumeAt_ = clock_.Now() + std::chrono::milliseconds(command.sleepMilliseconds);
      break;
    case SystemCommandKind::Message:
      if (host_ != nullptr) host_->ShowMacroMessage(command.argument);
      break;
    case SystemCommandKind::LogView:
      // A file that cannot be written is skipped without a word.
      log_.SaveLogText(command.argument);
      break;
    case SystemCommandKind::Expect:
      CheckExpectation(command.expectation, line);
      break;
    case SystemCommandKind::Unknown:
      LogFailure(TerminalFailure::UnknownSystemCommand, kUnknownSystemCommand, line);
      break;
  }
}

void TerminalLogic::CheckExpectation(const Expectation& expectation, std::string_view line) {
  ++expectations_.total;
  Changed();
  // In a macro the failure names the line, so that a long test points at the check that failed.
  const std::string where =
      runner_.IsRunning() ? " (macro line " + std::to_string(runner_.Position() + 1) + ")" : std::string();
  if (!expectation.problem.empty()) {
    LogFailure(TerminalFailure::MalformedExpectation, MalformedExpectationText(line, expectation) + where, line);
  } else if (ExpectationMet(expectation, lastAnswer_)) {
    ++expectations_.met;
  } else {
    LogFailure(TerminalFailure::ExpectationFailed, ExpectationFailureText(expectation, lastAnswer_) + where, line);
  }
}

void TerminalLogic::MacroStep() {
  for (int resets = 0; resets < kResetsPerStep; ++resets) {
    // The host may end a looping macro after a whole pass.
    const bool loop = options_.loop && (!runner_.AtLastLine() || host_ == nullptr || host_->MacroPassEnded());
    MacroStepResult step = runner_.Step(loop, CurrentLineOptions());
    switch (step.action) {
      case MacroAction::Pending:
        TakeRemark(step.line);
        pending_ = std::move(step.line);
        return;
      case MacroAction::Ended:
        StopSending();
        return;
      case MacroAction::Reset:
        TakeRemark(step.line);
        pending_ = ParsedLine{};
        ResetDuringMacro();
        if (!runner_.IsRunning()) return;
        break;
    }
  }
}

void TerminalLogic::ResetDuringMacro() {
  // The reopen refreshes the Terminal, which would end the macro.
  const MacroRunner runner = runner_;
  lastAnswer_.reset();
  connection_.ResetAndReconnect();
  if (!connection_.IsOpen()) {
    StopSending();
    return;
  }
  runner_ = runner;
  pending_ = ParsedLine{};
  if (!sending_) Changed();
  sending_ = true;
}

std::chrono::milliseconds TerminalLogic::Tick() {
  using std::chrono::milliseconds;
  const auto remaining = [this]() -> std::optional<milliseconds> {
    const TerminalClock::TimePoint now = clock_.Now();
    if (now >= resumeAt_) return std::nullopt;
    return std::max(milliseconds(1), std::chrono::ceil<milliseconds>(resumeAt_ - now));
  };
  if (inTick_) return kTickInterval;
  if (const auto wait = remaining()) return *wait;
  inTick_ = true;

  if (connection_.IsOpen()) {
    const bool active = options_.loop || runner_.IsRunning();
    if (IsPcsc()) {
      if (active) {
        if (HasPending()) {
          const ParsedLine line = pending_;
          if (line.IsSystemCommand()) {
            RunSystemCommand(line.command);
          } else {
            PcscExchange(line);
          }
        }
        if (runner_.IsRunning()) MacroStep();
      }
    } else {
      if (active && HasPending()) {
        const ParsedLine line = pending_;
        if (line.IsSystemCommand()) {
          RunSystemCommand(line.command);
        } else {
          LoopExchange(line);
        }
      } else {
        IdlePoll();
      }
      MoveTraceToLog();
      if (runner_.IsRunning()) MacroStep();
    }
  }
  DecayLed();

  inTick_ = false;
  Notify();
  return remaining().value_or(kTickInterval);
}

void TerminalLogic::Notify() {
  if (!changed_ || host_ == nullptr) return;
  changed_ = false;
  host_->TerminalChanged();
}

}  // namespace tw

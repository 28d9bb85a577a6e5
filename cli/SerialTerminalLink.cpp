#include "cli/SerialTerminalLink.h"

#include <ostream>

#include "cli/ReaderTrace.h"
#include "cli/SerialCommands.h"
#include "session/LogSink.h"

namespace tw::cli {

SerialTerminalLink::SerialTerminalLink(CliSession& session, bool traceToErr, std::ostream& err)
    : session_(session), traceToErr_(traceToErr), err_(err) {
  // As in the Terminal: exchanges run in normal mode and come back to collect mode, in which
  // the idle poll hands over what has arrived without waiting for a whole answer.
  SetReceiveMode(session_.port(), kReceiveCollect);
}

bool SerialTerminalLink::CountedData() const { return IsBinaryProtocol(session_.port()) != 0; }

bool SerialTerminalLink::IsKnownCommand(std::string_view name) const {
  return IsCommandSupported(session_.reader(), name);
}

LinkReply SerialTerminalLink::Exchange(const ParsedLine& line, LogDocument& log) {
  Reader* reader = session_.reader();
  const bool binary = CountedData();
  LinkReply reply;
  // A name of the command table that this family does not spell is not sent: the library would
  // send its data alone, which the reader takes for a command (78h in binary framing is "x").
  if (LookupCommand(line.command) != 0 && !IsCommandSupported(reader, line.command)) {
    log.AppendLog(kNoAnswerText, kLogRed);
    reply.problem = kNoAnswerText;
    return reply;
  }
  // Data that fits the buffer may still not fit one frame with its command code.
  if (IsCommandTooLong(reader, line.command, line.Data())) {
    log.AppendLog(kDataTooLong, kLogRed);
    reply.problem = kDataTooLong;
    reply.exitCode = kExitUsage;
    return reply;
  }
  DataBuffer answer{};
  StartResponseTimer(reader);
  Transceive(reader, line.command, line.Data(), answer);
  if (DeviceGone()) {
    reply.problem = kDeviceGone;
    return reply;
  }
  const bool answerTooLong = TakeAnswerTooLong(reader);

  const std::uint8_t status = TakeLastStatus(reader);
  const std::uint8_t mode = GetStatusMode(reader);
  log.SetStatusMode(mode);
  log.SetLastStatus(status);
  log.AppendReceived(answer, !binary, kLogBlack);
  reply.shown = FormatAnswer(binary, mode == 2 ? status : kNoStatus, answer);
  // A command the library could not frame is never written, and the time measured then is
  // the previous exchange's: only an answer that came has a time.
  const double time = GetResponseTime(reader);
  if (answerTooLong && !reply.shown) {
    log.AppendLog(kAnswerTooLong, kLogRed);
    reply.problem = kAnswerTooLong;
  } else if (!reply.shown || time == 0.0) {
    log.AppendLog(kNoAnswerText, kLogRed);
  } else {
    log.AppendLog(ResponseTimeText(time), kLogBlue);
  }
  TakeTrace(log);
  if (!reply.shown && reply.problem.empty()) reply.problem = kNoAnswerText;
  return reply;
}

std::optional<std::string> SerialTerminalLink::IdlePoll(LogDocument& log) {
  Reader* reader = session_.reader();
  const bool binary = CountedData();
  DataBuffer received{};
  ReadAnswer(reader, received);
  if (TakeAnswerTooLong(reader)) log.AppendLog(kAnswerTooLong, kLogRed);

  const std::uint8_t status = TakeLastStatus(reader);
  const std::uint8_t mode = GetStatusMode(reader);
  std::optional<std::string> shown = FormatAnswer(binary, mode == 2 ? status : kNoStatus, received);
  if (shown) {
    log.SetStatusMode(mode);
    log.SetLastStatus(status);
    log.AppendReceived(received, !binary, kLogBlack);
  }
  TakeTrace(log);
  return shown;
}

int SerialTerminalLink::ResetAndReconnect(std::ostream& err) {
  const int result = session_.resetAndReconnect(std::nullopt, err);
  if (result == kExitOk) SetReceiveMode(session_.port(), kReceiveCollect);
  return result;
}

bool SerialTerminalLink::DeviceGone() const { return !IsPortAlive(session_.port()); }

void SerialTerminalLink::TakeTrace(LogDocument& log) {
  MoveTraceToLog(session_.reader(), log, traceToErr_ ? &err_ : nullptr);
}

}  // namespace tw::cli

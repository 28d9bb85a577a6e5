// The Terminal without its widgets: the command line and its lists, the send engine, the 10 ms
// tick, the receive LED, macros and the Terminal's options.
//
// It reaches the reader only through the ReaderConnection (serial readers: the reader library
// on its handles; PC/SC readers: PcscTransmit/PcscControl) and writes only to the LogDocument.
// Everything runs on the user-interface thread. The window forwards each user action to one
// call here and mirrors the state it reads back (TerminalHost::TerminalChanged says when).
//
// Sending:
//  - a single send goes out at once (serial: without waiting, the tick's idle poll collects the
//    answer; with Log Timing, or over PC/SC, as one timed exchange);
//  - with the Loop box, or for a macro, the line becomes pending and every tick sends it (the
//    caption is then "Stop"); a macro advances one line per tick;
//  - "x" or "reset" without data resets and reopens the reader instead of being sent;
//  - a line that is only a remark sends nothing: a serial reader is polled instead;
//  - on a serial line a name of the command table that the reader's family does not spell is
//    not sent (the library would send its data alone, which the reader takes for a command);
//  - a device that is gone (the line hung up, the PC/SC reader or pcscd went away) ends any
//    loop or macro with kDeviceGone instead of timing out over and over.
//
// The tick never waits: "::sleep" holds the tick and the macro for its time (Tick() does
// nothing until then and says how long to wait), so the window stays responsive meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/ReaderConnection.h"
#include "terminal/Expectation.h"
#include "terminal/LogDocument.h"
#include "terminal/MacroRunner.h"
#include "terminal/MacroTable.h"
#include "terminal/TerminalLine.h"
#include "terminal/engine/TerminalClock.h"
#include "terminal/engine/TerminalControls.h"
#include "terminal/engine/TerminalHost.h"

namespace tw {

inline constexpr std::string_view kSendDataCaption = "Send Data";
inline constexpr std::string_view kStopCaption = "Stop";
inline constexpr std::string_view kApduLine = "APDU:";
inline constexpr std::string_view kNoAnswerText = "No answer received within timeout. Increase timeout.";
inline constexpr std::string_view kLogTimingNotice = "Log Timing only works within the Terminal.";
inline constexpr std::string_view kPcscUnknownCommand = "PC/SC Error: Unknown command!";
inline constexpr std::string_view kPcscNoCard = "PC/SC Error: No card on reader!";
inline constexpr std::string_view kPcscCannotSend = "PC/SC Error: Unable to send command!";
inline constexpr std::string_view kPcscNoData = "PC/SC Warning: No data returned!";
// A command whose data exceeds what one reader command carries is not sent cut short.
inline constexpr std::string_view kDataTooLong = "The data does not fit into one command.";
inline constexpr std::string_view kAnswerTooLong =
    "The answer is too long: more than 255 data bytes do not fit into one answer.";

// "(%0.2f ms)", as the Terminal logs a response time.
std::string ResponseTimeText(double milliseconds);

// What the Terminal logs for a PC/SC exchange that failed with `result` (not 0).
std::string_view PcscFailureMessage(long result);

// What the macro dialog says when its macros could not be written to `file`.
std::string MacroSaveFailureText(const std::filesystem::path& file);

class TerminalLogic {
 public:
  static constexpr std::chrono::milliseconds kTickInterval{10};
  // Ticks the LED stays lit after data arrived.
  static constexpr int kLedHold = 3;
  // The PC/SC answer buffer.
  static constexpr std::size_t kPcscAnswerSize = 65535;
  // Reads per idle poll in binary framing, where one read hands out one frame: a fast
  // continuous read needs several to keep up. In ASCII framing one read already takes every
  // line that has arrived (it reads on while the line is busy), so it reads once.
  static constexpr int kIdleReadsPerTick = 32;
  // PC/SC results that get their own message. pcsc-lite reports a reader without a card as
  // SCARD_E_NO_SMARTCARD where a card that was pulled gives SCARD_W_REMOVED_CARD: both mean
  // there is no card on the reader.
  static constexpr long kUnknownErrorResult = 0x80100014L;  // SCARD_F_UNKNOWN_ERROR
  static constexpr long kRemovedCardResult = 0x80100069L;   // SCARD_W_REMOVED_CARD
  static constexpr long kNoCardResult = 0x8010000CL;        // SCARD_E_NO_SMARTCARD

  // A null clock means the steady clock. Connection, log and clock must outlive the logic.
  TerminalLogic(ReaderConnection& connection, LogDocument& log, const TerminalClock* clock = nullptr);
  TerminalLogic(const TerminalLogic&) = delete;
  TerminalLogic& operator=(const TerminalLogic&) = delete;

  // The window; null until it exists. Must outlive the logic or be unset first.
  void SetHost(TerminalHost* host) { host_ = host; }

  // ---- macros -----------------------------------------------------------------------------
  // Reads the macro file (a missing or unreadable one gives no macros) and remembers its path.
  void LoadMacros(const std::filesystem::path& file);
  const MacroTable& Macros() const { return macros_; }
  const std::filesystem::path& MacroFile() const { return macroFile_; }
  // Macros read elsewhere (the command-line tool checks its macro file itself); the macro file
  // is neither read nor written.
  void SetMacros(MacroTable table) { macros_ = std::move(table); }
  // "OK" of the macro definitions dialog: writes the macro file, then takes the table and
  // refreshes. When the file cannot be written nothing changes and the result is false: the
  // Terminal never runs macros that would be gone after a restart.
  bool AcceptMacros(MacroTable table);

  // ---- connection -------------------------------------------------------------------------
  // After every open or close, at start-up, after the macro dialog: rebuilds the command list,
  // ends any loop or macro, enables the controls for the connection.
  void Refresh();

  // ---- command line -----------------------------------------------------------------------
  const std::string& CommandLine() const { return commandLine_; }
  // Every edit of the command line.
  void SetCommandLine(std::string text);
  // A name chosen from the command list: names that take data get ":" appended.
  void ChooseCommand(std::string name);
  // Macro calls ("\"key\"") first, then the reader's commands; sorted as the list shows them.
  const std::vector<std::string>& CommandList() const { return commandList_; }
  // "&Cmd:Data(c:n)".
  std::string CountLabel() const { return TerminalCountLabel(commandLine_); }

  // ---- history ----------------------------------------------------------------------------
  // Newest first.
  const std::vector<std::string>& History() const { return history_; }
  // The entry the history list shows; -1 for none.
  int HistorySelection() const { return historySelection_; }
  void ClearHistory();
  // Copies the entry into the command line; with Automatic Send and a reader open, sends it.
  void ChooseHistory(std::size_t index);

  // ---- options (user clicks) --------------------------------------------------------------
  const TerminalOptions& Options() const { return options_; }
  void SetLogTiming(bool on);
  void SetDebugOutput(bool on);
  void SetBroadcast(bool on);
  void SetLoop(bool on);
  void SetHideRemarks(bool on);
  void SetAutomaticSend(bool on);
  void SetHighSpeedIndex(int index);
  // The settings file: the boxes take the values without the notices of a click. Clearing
  // Loop still ends a pending loop, and Debug Output is passed to an open reader.
  void ApplyOptions(const TerminalOptions& options);

  // ---- actions ----------------------------------------------------------------------------
  // The "Send Data" button (also "Stop", Enter and Automatic Send).
  void SendData();
  void RunQuickCommand(QuickCommand command);
  // "Clear View" and "::clearview".
  void ClearView() { log_.ClearLog(); }
  // One tick. Returns how long to wait before the next one: the tick interval, or what is
  // left of a "::sleep".
  std::chrono::milliseconds Tick();

  // ---- what the window shows --------------------------------------------------------------
  std::string_view SendCaption() const { return sending_ ? kStopCaption : kSendDataCaption; }
  const TerminalEnabling& Enabling() const { return enabling_; }
  LedState Led() const { return led_; }
  // The data byte of "highspeed select": the radio button's rate, bit 7 for families 10, 11.
  std::uint8_t HighspeedParameter() const;

  // ---- state ------------------------------------------------------------------------------
  bool MacroRunning() const { return runner_.IsRunning(); }
  int MacroPosition() const { return runner_.Position(); }
  // The line the tick sends next (command empty and no data: nothing pending).
  const ParsedLine& Pending() const { return pending_; }
  bool HasPending() const { return !pending_.IsEmpty(); }
  // Status byte of the last binary answer, FFh for none.
  std::uint8_t LastStatus() const { return lastStatus_; }
  // True while a "::sleep" holds the tick.
  bool Sleeping() const;

  // "::expect" lines checked since the last macro began (typed ones count too), and how many
  // of them were met; a malformed line counts as not met.
  struct ExpectationTally {
    int met = 0;
    int total = 0;
  };
  const ExpectationTally& Expectations() const { return expectations_; }
  // The last answer as the log showed it; none when nothing has been answered since the last
  // command went out.
  const std::optional<std::string>& LastAnswer() const { return lastAnswer_; }

 private:
  bool IsPcsc() const;
  LineOptions CurrentLineOptions() const;
  void TakeRemark(const ParsedLine& line);
  bool Sendable(const ParsedLine& line);

  void StopSending();
  void CancelSleep() { resumeAt_ = {}; }
  void StartSending(ParsedLine line);
  void RunSystemCommand(std::string_view line);
  void MacroStep();
  void ResetDuringMacro();

  void SingleSend(const ParsedLine& line);
  void TimedExchange(std::string_view command, const DataBuffer& data);
  void LoopExchange(const ParsedLine& line);
  // Tells the host which command and data go out now.
  void ReportExchange(std::string_view command, const DataBuffer& data);
  void PcscExchange(const ParsedLine& line);
  void IdlePoll();
  // With Debug Output: the reader library's byte trace into the log.
  void MoveTraceToLog();
  // After an exchange on a line that hung up, or a PC/SC result saying the reader or pcscd is
  // gone: says so and ends any loop or macro. True when the device is gone.
  bool EndIfDeviceGone(bool gone);
  void LogAnswer(const DataBuffer& answer);
  // The log entries from run `firstRun` on are an answer: it becomes the last answer.
  void RememberAnswer(std::size_t firstRun);
  void CheckExpectation(const Expectation& expectation, std::string_view line);
  // Logs the failure's text in red and tells the host.
  void LogFailure(TerminalFailure failure, std::string_view text, std::string_view line = {}, long pcscResult = 0);
  void LightLed();
  void DecayLed();

  void AddHistory(const std::string& line);
  void Changed() { changed_ = true; }
  void Notify();

  ReaderConnection& connection_;
  LogDocument& log_;
  SteadyTerminalClock steadyClock_;
  const TerminalClock& clock_;
  TerminalHost* host_ = nullptr;

  std::filesystem::path macroFile_;
  MacroTable macros_;
  MacroRunner runner_;
  ParsedLine pending_;
  bool sending_ = false;  // the caption is "Stop"

  std::string commandLine_;
  std::vector<std::string> commandList_;
  std::vector<std::string> history_;
  int historySelection_ = -1;
  TerminalOptions options_;
  TerminalEnabling enabling_;

  std::uint8_t lastStatus_ = kNoStatus;
  std::optional<std::string> lastAnswer_;
  ExpectationTally expectations_;
  LedState led_ = LedState::Dark;
  int ledCounter_ = 0;
  TerminalClock::TimePoint resumeAt_{};
  bool inTick_ = false;
  bool goneReported_ = false;  // the idle poll said it; until the next open or close
  bool changed_ = false;
};

}  // namespace tw

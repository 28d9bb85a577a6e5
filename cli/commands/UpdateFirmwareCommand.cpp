/*
 * Runs the Firmware page's update logic (FirmwareLogic) from the command line. Parse checks the
 * words. ConsoleFirmwareDialogs answers the page's questions from files, flags or the terminal,
 * and shows its messages and progress. ConsoleFirmwareHost stands in for the program around the
 * page. RunUpdateFirmwareCommand calls UpdateForReader, LoadFirmware and StartUpdate in that
 * order, then picks the exit code from the reopen result, a dialog failure or the page's status.
 * The command row keeps the raw words at parse time and parses them again when it runs.
 */
#include "cli/commands/UpdateFirmwareCommand.h"

#include <unistd.h>

#include <optional>
#include <ostream>
#include <thread>

#include "cli/commands/CliCommand.h"
#include "cli/commands/SecretInput.h"
#include "firmware/FirmwareLogic.h"
#include "readerlib/Bootloader.h"
#include "session/BuiltInDefaults.h"
#include "session/TerminalPause.h"

namespace tw::cli {

namespace {

// Number of characters between the brackets of the progress bar; position * 40 / chunks of them
// are filled with '#'.
constexpr int kBarWidth = 40;
// Most characters a PIN file may hold; a longer secret is refused with the usage exit code.
constexpr std::size_t kPinLength = 8;

struct Arguments {
  std::string file;
  std::optional<std::string> passwordFile;
  std::optional<std::string> pinFile;
  bool noEeprom = false;
  bool yes = false;
};

// Walks the words once. Each file option takes the next word whatever it is, a lone word is the
// firmware file, and options may come before or after it. A repeated option keeps its last value.
// E.g. {"fw.efw", "--yes"} gives file fw.efw with yes set.
std::optional<Arguments> Parse(const std::vector<std::string>& args, std::string& error) {
  Arguments parsed;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--password-file" || word == "--pin-file") {
      if (i + 1 >= args.size()) {
        error = "update-firmware: " + word + " needs a file";
        return std::nullopt;
      }
      (word == "--password-file" ? parsed.passwordFile : parsed.pinFile) = args[++i];
    } else if (word == "--no-eeprom") {
      parsed.noEeprom = true;
    } else if (word == "--yes") {
      parsed.yes = true;
    } else if (word.starts_with("--") || haveFile) {
      // Reached for an unknown "--" word or a second lone word.
      error = "update-firmware takes FILE [--password-file F] [--pin-file F] [--no-eeprom] [--yes]";
      return std::nullopt;
    } else {
      parsed.file = word;
      haveFile = true;
    }
  }
  // Options alone, or no words at all, leave no file.
  if (!haveFile) {
    error = "update-firmware needs a firmware FILE";
    return std::nullopt;
  }
  return parsed;
}

// The page's questions and progress on a console.
class ConsoleFirmwareDialogs final : public FirmwareDialogs {
 public:
  // bar_ picks the bar redrawn in place over percentage lines. The arguments are held by
  // reference, so they must outlive the dialogs.
  ConsoleFirmwareDialogs(const Arguments& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : arguments_(arguments), out_(out), err_(err), bar_(errIsTerminal) {}

  // Set by Fail together with exitCode; RunUpdateFirmwareCommand reads exitCode after a failed
  // load or update.
  std::string failure;  // a secret file that could not be read
  int exitCode = kExitOk;

  // A password file wins over the terminal. With no file and no terminal, the usage exit code is
  // recorded and false is returned.
  bool AskPassword(SecretText& password) override {
    if (arguments_.passwordFile) return FromFile(*arguments_.passwordFile, "password file", kFirmwarePasswordMaxLength, password);
    if (ReadSecretFromTerminal("Enter Password: ", password)) return true;
    Fail("No terminal to ask for the password: use --password-file.", kExitUsage);
    return false;
  }

  // Never fails without a PIN file: an empty answer or no terminal leaves `pin` as it was passed
  // in, so the preset stays.
  bool AskPin(SecretText& pin) override {
    if (arguments_.pinFile) return FromFile(*arguments_.pinFile, "PIN file", kPinLength, pin);
    SecretText typed;
    if (ReadSecretFromTerminal("Enter PIN Code to activate the Bootloader (Enter keeps the preset): ", typed) &&
        !typed.View().empty()) {
      pin.Assign(typed.View());
    }
    return true;
  }

  // --yes skips the question. No terminal at all is a usage failure; a typed "no" returns false
  // without setting exitCode, which leaves the exit code to the page's status.
  bool ConfirmUpdate() override {
    if (arguments_.yes) return true;
    const std::optional<bool> yes = AskYesNoOnTerminal(firmware_messages::kConfirm);
    if (!yes) {
      Fail("No terminal to confirm the update: use --yes.", kExitUsage);
      return false;
    }
    return *yes;
  }

  // Closes an open bar line first, so the message starts on its own line. Only the upload-complete
  // text goes to out; the last text is kept for LastMessage.
  void ShowMessage(const FirmwareMessage& message) override {
    EndBar();
    if (message.text == UploadResultMessage(kUploadComplete)) {
      out_ << message.text << '\n';
    } else {
      err_ << message.text << '\n';
    }
    last_ = std::string(message.text);
  }

  // A range of zero or less makes SetProgress do nothing, which also keeps its divisions from
  // dividing by zero.
  void SetProgressRange(int chunks) override { chunks_ = chunks; }

  // On a terminal the bar is redrawn in place after '\r'. Otherwise a line is written only when a
  // new tenth is reached: with 50 chunks, position 5 gives 10 % and prints "10 %", positions 6 to
  // 9 print nothing, and position 0 never prints. A jump from 0 to 30 % prints only "30 %".
  void SetProgress(int position) override {
    if (chunks_ <= 0) return;
    const int percent = position * 100 / chunks_;
    if (bar_) {
      const int filled = position * kBarWidth / chunks_;
      err_ << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
           << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << " %";
      err_.flush();
      barShown_ = true;
    } else if (position > 0 && percent / 10 > lastTenth_) {
      lastTenth_ = percent / 10;
      err_ << lastTenth_ * 10 << " %\n";
    }
  }

  // Blocks the calling thread, so the page's waits take real time here.
  void Wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

  const std::string& LastMessage() const { return last_; }

 private:
  // A non-empty problem from ReadSecretFile is a read failure and gets exit 1. A secret flagged
  // overlong is a usage failure: e.g. a 9-character PIN against the limit of 8 is refused.
  bool FromFile(const std::string& path, std::string_view what, std::size_t maxLength, SecretText& secret) {
    bool overlong = false;
    const std::string problem = ReadSecretFile(path, what, maxLength, secret, overlong, err_);
    if (!problem.empty()) {
      Fail(problem, kExitUploadFailure);
      return false;
    }
    if (overlong) {
      Fail("The " + std::string(what) + " holds more than " + std::to_string(maxLength) + " characters.", kExitUsage);
      return false;
    }
    return true;
  }
  // A later failure overwrites an earlier one, so the last text and code win.
  void Fail(const std::string& text, int code) {
    EndBar();
    err_ << text << '\n';
    failure = text;
    exitCode = code;
  }
  // Writes the newline only when a bar was drawn, so output without a terminal gets no blank
  // lines.
  void EndBar() {
    if (barShown_) err_ << '\n';
    barShown_ = false;
  }

  // Exit code for a secret file that could not be read.
  static constexpr int kExitUploadFailure = 1;
  const Arguments& arguments_;
  std::ostream& out_;
  std::ostream& err_;
  bool bar_;
  bool barShown_ = false;
  int chunks_ = 0;
  int lastTenth_ = 0;
  std::string last_;
};

// The program's side of an update on the command line: no status polling runs; the reader is
// reopened through the session.
class ConsoleFirmwareHost final : public FirmwareHost {
 public:
  ConsoleFirmwareHost(CliSession& session, std::ostream& err) : session_(session), err_(err) {}
  // Stays kExitOk unless ReopenReader finds the session closed; after a completed upload it is the
  // command's exit code.
  int reopenExit = kExitOk;

  // Both polling switches go straight to the session's connection.
  void StopPcscPolling() override { session_.Connection().SetPcscPolling(false); }
  void StartPcscPolling() override { session_.Connection().SetPcscPolling(true); }
  void FramingSwitchedToBinary() override { session_.Connection().FramingSwitchedToBinary(); }
  // Success is judged by whether the session is open after Reopen.
  void ReopenReader() override {
    session_.Connection().Reopen();
    if (!session_.IsOpen()) {
      err_ << "The reader did not open again after the update.\n";
      reopenExit = kExitNoAnswer;
    }
  }
  // Only tells the user; no register is written here.
  void ShowRegisterDefaults() override {
    err_ << "Set the reader's registers again (tagwright-cli registers defaults).\n";
  }

 private:
  CliSession& session_;
  std::ostream& err_;
};

// The command line runs no Terminal tick, so there is nothing to stop or start.
class NoTick final : public TerminalTick {
  void StopTick() override {}
  void StartTick() override {}
};

// Discards every log entry the page writes; the user sees only what the dialogs print.
class DroppedLog final : public LogSink {
  void AppendLog(std::string_view, int) override {}
  void AppendLog(std::span<const std::uint8_t>, int) override {}
};

}  // namespace

// Parses only for the error text; an empty result means the words are valid.
std::string CheckUpdateFirmwareArguments(const std::vector<std::string>& args) {
  std::string error;
  Parse(args, error);
  return error;
}

// Parses the words again, because the command row keeps them raw.
int RunUpdateFirmwareCommand(CliSession& session, const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err, bool errIsTerminal) {
  std::string error;
  const auto arguments = Parse(args, error);
  if (!arguments) {
    err << "tagwright-cli: " << error << '\n';
    return kExitUsage;
  }
  ConsoleFirmwareDialogs dialogs(*arguments, out, err, errIsTerminal);
  ConsoleFirmwareHost host(session, err);
  NoTick tick;
  DroppedLog log;
  // The page works on the session's connection; the dialogs and host built above decide where its
  // questions and results go.
  FirmwareLogic page(session.Connection(), log, tick, host);
  // The EEPROM choice is set before UpdateForReader runs, and UpdateForReader runs before
  // Controls() is read.
  page.SetWriteEeprom(!arguments->noEeprom);
  page.UpdateForReader();
  if (!page.Controls().loadFirmware) {
    err << "The firmware of this reader cannot be updated through this connection.\n";
    return 1;
  }

  // A failed load that set no exit code through the dialogs exits 1.
  if (!page.LoadFirmware(arguments->file, dialogs)) return dialogs.exitCode != kExitOk ? dialogs.exitCode : 1;
  const int status = page.StartUpdate(dialogs);
  // A completed upload still exits with kExitNoAnswer when the reader did not open again.
  if (status == kUploadComplete) return host.reopenExit;
  // A dialog failure outranks the page's status.
  if (dialogs.exitCode != kExitOk) return dialogs.exitCode;
  return status == kUploadNoResponse ? kExitNoAnswer : 1;
}

// The row stores the words and checks them when parsing; when running, it opens the reader first
// and returns any open failure's code as it is. A bar is drawn only when stderr is a terminal.
const CliCommand& UpdateFirmwareCommand() {
  static const CliCommand kRow{
      "update-firmware", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        parsed = arguments;
        return CheckUpdateFirmwareArguments(arguments);
      },
      [](const std::any& parsed, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunUpdateFirmwareCommand(context.session, std::any_cast<const std::vector<std::string>&>(parsed),
                                        context.out, context.err, ::isatty(STDERR_FILENO) == 1);
      },
      R"usage(  update-firmware FILE [--password-file F] [--pin-file F] [--no-eeprom] [--yes]
                         update the reader's firmware as the Firmware page's Start
                         Update does: activates the bootloader with the PIN when the
                         reader still runs its firmware, uploads the encrypted file and
                         opens the reader again. The password is the first line of F or
                         asked on the terminal; the PIN is the first line of its file,
                         asked on the terminal, or the built-in preset. Asks for
                         confirmation on the terminal unless --yes; --no-eeprom leaves
                         the EEPROM data alone. Exit 0 only for "Upload complete!"
)usage"};
  return kRow;
}

}  // namespace tw::cli

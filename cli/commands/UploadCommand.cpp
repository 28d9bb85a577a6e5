/*
 * Sends an encrypted firmware file to a reader in its bootloader by driving the library's upload
 * directly. The file is loaded and checked whole. The password is read from a regular file or from
 * the terminal into a buffer wiped on exit, then turned into a key. PrepareUpload must come before
 * SendNextChunk, which is called in a loop until a chunk is not accepted. UploadEnd ends the
 * library's upload on every return after that point, and the key is wiped right after
 * PrepareUpload.
 */
#include "cli/commands/UploadCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/commands/CliCommand.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/Bootloader.h"
#include "readerlib/FirmwareFile.h"

namespace tw::cli {

namespace {

// A progress line holds 64 dots followed by the count so far, e.g. " 64/200".
constexpr std::size_t kDotsPerLine = 64;

// A password line in a fixed buffer that is wiped when it goes, so no copy outlives its use.
struct PasswordText {
  // Room for a line far longer than any allowed password; bytes past 128 set overlong instead of
  // being stored.
  std::array<char, 128> text{};
  std::size_t size = 0;
  bool overlong = false;

  PasswordText() = default;
  PasswordText(const PasswordText&) = delete;
  PasswordText& operator=(const PasswordText&) = delete;
  ~PasswordText() { SecureWipe(text.data(), text.size()); }

  // Points into text, so it is valid only while this object lives.
  std::string_view view() const { return {text.data(), size}; }
  void append(char c) {
    if (size < text.size()) {
      text[size++] = c;
    } else {
      overlong = true;
    }
  }
};

// A password file needs no more than its first line: at most 16 characters and CR LF. Reading
// stops there, so that a huge file or /dev/zero cannot keep the command busy.
constexpr std::size_t kPasswordLineMaxBytes = kFirmwarePasswordMaxLength + 2;

// The first line of `fd`, without its line end. Reading stops after `maxBytes` bytes: a line
// that long without its end is longer than any password.
bool ReadLine(int fd, PasswordText& password, std::size_t maxBytes) {
  char c = 0;
  std::size_t taken = 0;
  for (;;) {
    // Counts bytes taken before the line end, and reaching maxBytes marks overlong. With a
    // 16-character limit, maxBytes is 18: 16 characters plus CR LF end on the LF after 17 bytes
    // taken, while 18 bytes without an LF are overlong.
    if (taken == maxBytes) {
      password.overlong = true;
      break;
    }
    const ssize_t n = ::read(fd, &c, 1);
    // An interrupted read is retried; any other error fails the whole read.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file also ends the line, so a file with no final LF is accepted.
    if (n == 0 || c == '\n') break;
    ++taken;
    password.append(c);
  }
  // Drops one trailing CR, so a CR LF file gives the same password as an LF file.
  if (password.size > 0 && password.text[password.size - 1] == '\r') --password.size;
  // The one-byte buffer held a password character.
  SecureWipe(&c, sizeof c);
  return true;
}

// Only a regular file is read: a FIFO or a device would block or never end. Empty on success,
// else the reason for the user.
std::string ReadPasswordFile(const std::string& path, PasswordText& password, std::ostream& err) {
  // O_NONBLOCK keeps open from waiting on a FIFO; the fstat check then refuses anything that is
  // not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "Unable to read the password file! (" + std::string(std::strerror(errno)) + ")";
  struct stat info {};
  std::string problem;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "Unable to read the password file! (\"" + path + "\" is not a regular file.)";
  } else {
    // Group or other read permission only warns; the file is still read.
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
      err << "Warning: the password file \"" << path << "\" can be read by other users.\n";
    }
    if (!ReadLine(fd, password, kPasswordLineMaxBytes)) problem = "Unable to read the password file!";
  }
  ::close(fd);
  return problem;
}

// Opens the controlling terminal directly, so it works with stdin and stdout redirected, and fails
// when there is none. Echo is off but ECHONL still shows the newline, and TCSAFLUSH drops
// type-ahead. The old settings are restored before closing. No byte limit applies here; append
// flags lines past 128 bytes.
bool ReadPasswordFromTerminal(PasswordText& password) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  const bool terminal = ::tcgetattr(fd, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  constexpr std::string_view kPrompt = "Enter Password: ";
  // A failed prompt write is ignored; the read still runs.
  [[maybe_unused]] const ssize_t shown = ::write(fd, kPrompt.data(), kPrompt.size());
  const bool ok = ReadLine(fd, password, std::numeric_limits<std::size_t>::max());
  if (terminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  return ok;
}

struct UploadArguments {
  std::string file;
  std::optional<std::string> passwordFile;
  bool keepEeprom = false;
};

// Same scheme as the update-firmware parse: --password-file takes the next word whatever it is,
// one lone word is the file, options may come in any order, and a repeated option keeps its last
// value.
std::optional<UploadArguments> ParseArguments(const std::vector<std::string>& args, std::string& error) {
  UploadArguments parsed;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--password-file") {
      if (i + 1 >= args.size()) {
        error = "upload: --password-file needs a file";
        return std::nullopt;
      }
      parsed.passwordFile = args[++i];
    } else if (word == "--keep-eeprom") {
      parsed.keepEeprom = true;
    } else if (word.starts_with("--") || haveFile) {
      error = "upload takes FILE [--password-file F] [--keep-eeprom]";
      return std::nullopt;
    } else {
      parsed.file = word;
      haveFile = true;
    }
  }
  if (!haveFile) {
    error = "upload needs a firmware FILE";
    return std::nullopt;
  }
  return parsed;
}

// Forgets the library's upload however this command ends, so nothing refers to its image.
struct UploadEnd {
  UploadEnd() = default;
  UploadEnd(const UploadEnd&) = delete;
  UploadEnd& operator=(const UploadEnd&) = delete;
  // Runs EndUpload whenever the object leaves scope, whichever return is taken.
  ~UploadEnd() { EndUpload(); }
};

}  // namespace

// Parses only for the error text; an empty result means the words are valid.
std::string CheckUploadArguments(const std::vector<std::string>& args) {
  std::string error;
  ParseArguments(args, error);
  return error;
}

// Parses again, because the command row keeps the raw words.
int RunUploadCommand(CliSession& session, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  std::string error;
  const auto parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "tagwright-cli: " << error << '\n';
    return kExitUsage;
  }

  // The whole file is checked before anything is sent: an incomplete one would leave the reader
  // half-flashed.
  const LoadedFirmware firmware = LoadFirmwareFile(parsed->file);
  if (!firmware.ok()) {
    err << firmware.error << '\n';
    return kExitUploadFailed;
  }
  // firmware is declared before the UploadEnd below, so it is destroyed after it: the upload is
  // ended before the image bytes go.
  const auto* image = reinterpret_cast<const std::uint8_t*>(firmware.image.data());

  // The key outlives the inner block, while the password buffer is wiped when that block ends,
  // before anything is sent.
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  {
    PasswordText password;
    if (parsed->passwordFile) {
      const std::string problem = ReadPasswordFile(*parsed->passwordFile, password, err);
      if (!problem.empty()) {
        err << problem << '\n';
        return kExitUploadFailed;
      }
    } else if (!ReadPasswordFromTerminal(password)) {
      err << "No terminal to ask for the password: use --password-file.\n";
      return kExitUploadFailed;
    }
    // An overlong line and a password FirmwareKeyFromPassword does not take both end with the
    // usage exit code.
    if (password.overlong || !FirmwareKeyFromPassword(password.view(), key)) {
      err << "The password has more than " << kFirmwarePasswordMaxLength << " characters.\n";
      return kExitUsage;
    }
  }

  // Program memory always; EEPROM data unless asked to keep it.
  const std::uint8_t modeFlag = parsed->keepEeprom ? 0x02 : 0x03;
  // Declared before PrepareUpload, so EndUpload runs on every later return, a failed prepare
  // included.
  const UploadEnd end;
  // A result of zero or less is an error code for PrepareUploadMessage; a positive result is the
  // chunk count.
  const int chunks = PrepareUpload(session.reader(), image, firmware.image.size(), key, modeFlag);
  // Wiped right after PrepareUpload, whatever it returned and before any chunk is sent.
  SecureWipe(key.data(), key.size());
  if (chunks <= 0) {
    err << PrepareUploadMessage(chunks) << '\n';
    return kExitUploadFailed;
  }

  err << "Uploading " << chunks << " chunks\n";
  std::uint8_t result = kUploadChunkAccepted;
  std::size_t accepted = 0;
  // Each accepted chunk prints a dot, and after every 64 the count closes the line, e.g. "
  // 64/130". The first result that is not an accepted chunk ends the loop and is the verdict.
  while ((result = SendNextChunk(session.reader())) == kUploadChunkAccepted) {
    ++accepted;
    err << '.';
    if (accepted % kDotsPerLine == 0) err << ' ' << accepted << '/' << chunks << '\n';
    err.flush();
  }
  // Closes a partly filled line of dots; a count that is a multiple of 64 already ended with a
  // newline.
  if (accepted % kDotsPerLine != 0) err << '\n';

  // The verdict goes to stdout, the progress to stderr.
  out << UploadResultMessage(result) << '\n';
  if (result == kUploadComplete) return kExitOk;
  return result == kUploadNoResponse ? kExitNoAnswer : kExitUploadFailed;
}


// Serial readers only, unlike update-firmware. The row stores the words when parsing, and they are
// parsed again when it runs after the reader has opened.
const CliCommand& UploadCommand() {
  static const CliCommand kRow{
      "upload", ReaderUse::Serial,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        parsed = arguments;
        return CheckUploadArguments(arguments);
      },
      [](const std::any& parsed, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunUploadCommand(context.session, std::any_cast<const std::vector<std::string>&>(parsed),
                                context.out, context.err);
      },
      R"usage(  upload FILE [--password-file F] [--keep-eeprom]
                         send an encrypted firmware file (.efw) to a reader in its
                         bootloader; a file that ends inside a chunk is refused before
                         anything is sent. The password is the first line of F (a
                         warning when others can read F), or is asked on the terminal
                         without echo; --keep-eeprom leaves the EEPROM data alone.
                         Progress on stderr, the result on stdout
)usage"};
  return kRow;
}

}  // namespace tw::cli

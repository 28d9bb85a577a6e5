#include "UploadCommand.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string_view>

#include "readerlib/BlockCipher.h"
#include "readerlib/Bootloader.h"

namespace tw::cli {

namespace {

constexpr std::size_t kDotsPerLine = 64;

// A password line in a fixed buffer that is wiped when it goes, so no copy outlives its use.
struct PasswordText {
  std::array<char, 128> text{};
  std::size_t size = 0;
  bool overlong = false;

  PasswordText() = default;
  PasswordText(const PasswordText&) = delete;
  PasswordText& operator=(const PasswordText&) = delete;
  ~PasswordText() { SecureWipe(text.data(), text.size()); }

  std::string_view view() const { return {text.data(), size}; }
  void append(char c) {
    if (size < text.size()) {
      text[size++] = c;
    } else {
      overlong = true;
    }
  }
};

// The first line of `fd`, without its line end.
bool ReadLine(int fd, PasswordText& password) {
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) return false;
    if (n == 0 || c == '\n') break;
    password.append(c);
  }
  if (password.size > 0 && password.text[password.size - 1] == '\r') --password.size;
  SecureWipe(&c, sizeof c);
  return true;
}

bool ReadPasswordFile(const std::string& path, PasswordText& password) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReadLine(fd, password);
  ::close(fd);
  return ok;
}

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
  [[maybe_unused]] const ssize_t shown = ::write(fd, kPrompt.data(), kPrompt.size());
  const bool ok = ReadLine(fd, password);
  if (terminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  return ok;
}

struct UploadArguments {
  std::string file;
  std::optional<std::string> passwordFile;
  bool keepEeprom = false;
};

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

std::optional<std::vector<std::uint8_t>> ReadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return image;
}

// Forgets the library's upload however this command ends, so nothing refers to its image.
struct UploadEnd {
  UploadEnd() = default;
  UploadEnd(const UploadEnd&) = delete;
  UploadEnd& operator=(const UploadEnd&) = delete;
  ~UploadEnd() { EndUpload(); }
};

}  // namespace

std::string CheckUploadArguments(const std::vector<std::string>& args) {
  std::string error;
  ParseArguments(args, error);
  return error;
}

int RunUploadCommand(CliSession& session, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  std::string error;
  const auto parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "tagwright-cli: " << error << '\n';
    return kExitUsage;
  }

  const auto image = ReadImage(parsed->file);
  if (!image) {
    err << "Unable to open specified file!\n";
    return kExitUploadFailed;
  }

  std::array<std::uint8_t, kFirmwareKeySize> key{};
  {
    PasswordText password;
    const bool read = parsed->passwordFile ? ReadPasswordFile(*parsed->passwordFile, password)
                                           : ReadPasswordFromTerminal(password);
    if (!read) {
      err << (parsed->passwordFile ? "Unable to read the password file!\n"
                                   : "No terminal to ask for the password: use --password-file.\n");
      return kExitUploadFailed;
    }
    if (password.overlong || !FirmwareKeyFromPassword(password.view(), key)) {
      err << "The password has more than " << kFirmwarePasswordMaxLength << " characters.\n";
      return kExitUsage;
    }
  }

  // Program memory always; EEPROM data unless asked to keep it.
  const std::uint8_t modeFlag = parsed->keepEeprom ? 0x02 : 0x03;
  const UploadEnd end;
  const int chunks = PrepareUpload(session.reader(), image->data(), image->size(), key, modeFlag);
  SecureWipe(key.data(), key.size());
  if (chunks <= 0) {
    err << PrepareUploadMessage(chunks) << '\n';
    return kExitUploadFailed;
  }

  err << "Uploading " << chunks << " chunks\n";
  std::uint8_t result = kUploadChunkAccepted;
  std::size_t accepted = 0;
  while ((result = SendNextChunk(session.reader())) == kUploadChunkAccepted) {
    ++accepted;
    err << '.';
    if (accepted % kDotsPerLine == 0) err << ' ' << accepted << '/' << chunks << '\n';
    err.flush();
  }
  if (accepted % kDotsPerLine != 0) err << '\n';

  out << UploadResultMessage(result) << '\n';
  if (result == kUploadComplete) return kExitOk;
  return result == kUploadNoResponse ? kExitNoAnswer : kExitUploadFailed;
}

}  // namespace tw::cli

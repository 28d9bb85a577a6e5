// tagwright-make-efw: turns a plaintext firmware image into an encrypted firmware file (.efw),
// so that the firmware update can be tried on the simulator without a vendor file.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/FirmwareFile.h"
#include "sim/ToolFiles.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tagwright-make-efw [--password-file FILE] [--no-padding] IMAGE OUTPUT\n"
    "Enciphers the plaintext firmware IMAGE into the encrypted firmware file OUTPUT.\n"
    "\n"
    "  --password-file FILE  the password is the first line of FILE; without it the\n"
    "                        password is asked on the terminal (not echoed)\n"
    "  --no-padding          refuse an image that is not whole 256-byte chunks; otherwise\n"
    "                        it is padded with FFh to whole chunks\n"
    "Passwords have at most 16 characters. IMAGE and the password file must be regular files;\n"
    "an existing OUTPUT is replaced only when it is a regular file.\n"
    "Exit codes: 0 ok, 1 file error, 2 usage.\n";

constexpr std::size_t kMaxPasswordLine = 256;
// The chunks of a firmware file take at most 2^31 - 8 bytes: whole chunks up to that.
constexpr std::size_t kMaxImageBytes =
    ((std::size_t{1} << 31) - 8) / tw::sim::kFirmwareChunkSize * tw::sim::kFirmwareChunkSize;

std::optional<std::string> passwordFromTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios saved{};
  const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  constexpr std::string_view kPrompt = "Password: ";
  [[maybe_unused]] const auto shown = ::write(fd, kPrompt.data(), kPrompt.size());
  std::string line;
  char c = 0;
  while (line.size() < kMaxPasswordLine && ::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (isTerminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  return line;
}

int fileError(const std::string& message) {
  std::cerr << "tagwright-make-efw: " << message << "\n";
  return 1;
}

int usage(std::string_view message) {
  std::cerr << "tagwright-make-efw: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> passwordFile;
  bool pad = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--no-padding") {
      pad = false;
    } else if (arg == "--password-file") {
      if (i + 1 >= argc) return usage("missing value after --password-file");
      passwordFile = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage("unknown option " + std::string(arg));
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 2) return usage("name one IMAGE and one OUTPUT");

  const tw::sim::ToolInput input = tw::sim::readToolInput(files[0], kMaxImageBytes, "image");
  if (!input.bytes) return fileError(input.error);
  std::vector<std::uint8_t> image(input.bytes->begin(), input.bytes->end());
  // Only whole chunks make a file that an upload takes.
  if (image.empty()) return fileError("the image " + files[0] + " is empty: there is nothing to upload");
  if (image.size() % tw::sim::kFirmwareChunkSize != 0) {
    if (!pad) {
      return fileError("the image is not a whole number of 256-byte chunks, so an upload would refuse "
                       "the file; leave out --no-padding to pad it");
    }
    image.resize((image.size() / tw::sim::kFirmwareChunkSize + 1) * tw::sim::kFirmwareChunkSize, 0xFF);
  }

  std::optional<std::string> password;
  if (passwordFile) {
    const tw::sim::ToolInput line = tw::sim::readPasswordLine(*passwordFile, std::cerr);
    if (!line.bytes) return fileError(line.error);
    password = line.bytes;
  } else {
    password = passwordFromTerminal();
    if (!password) return fileError("cannot read the password (no terminal: use --password-file)");
  }
  const auto file = tw::sim::makeFirmwareFile(image, *password);
  if (!file) return usage("the password has more than 16 characters");
  const std::string written =
      tw::sim::writeToolOutput(files[1], std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!written.empty()) return fileError(written);
  return 0;
}

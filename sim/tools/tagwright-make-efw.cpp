// tagwright-make-efw: turns a plaintext firmware image into an encrypted firmware file (.efw),
// so that the firmware update can be tried on the simulator without a vendor file.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/FirmwareFile.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tagwright-make-efw [--password-file FILE] [--no-padding] IMAGE OUTPUT\n"
    "Enciphers the plaintext firmware IMAGE into the encrypted firmware file OUTPUT.\n"
    "\n"
    "  --password-file FILE  the password is the first line of FILE; without it the\n"
    "                        password is asked on the terminal (not echoed)\n"
    "  --no-padding          keep the image length; otherwise it is padded with FFh to\n"
    "                        whole 256-byte chunks\n"
    "Passwords have at most 16 characters. Exit codes: 0 ok, 1 file error, 2 usage.\n";

constexpr std::size_t kMaxPasswordLine = 256;

// The first line, without its line end; nullopt when the file cannot be read.
std::optional<std::string> firstLine(std::istream& in) {
  std::string line;
  char c = 0;
  while (line.size() < kMaxPasswordLine && in.get(c) && c != '\n') line.push_back(c);
  if (!in && !in.eof()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> passwordFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return firstLine(in);
}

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

bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // A failure half-way must not leave a damaged file under the final name.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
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

  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::cerr << "tagwright-make-efw: cannot read " << files[0] << "\n";
    return 1;
  }
  std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (pad && image.size() % tw::sim::kFirmwareChunkSize != 0) {
    image.resize((image.size() / tw::sim::kFirmwareChunkSize + 1) * tw::sim::kFirmwareChunkSize, 0xFF);
  }

  const auto password = passwordFile ? passwordFromFile(*passwordFile) : passwordFromTerminal();
  if (!password) {
    std::cerr << "tagwright-make-efw: cannot read the password"
              << (passwordFile ? " file" : " (no terminal: use --password-file)") << "\n";
    return 1;
  }
  const auto file = tw::sim::makeFirmwareFile(image, *password);
  if (!file) return usage("the password has more than 16 characters");
  if (!writeWhole(files[1], *file)) {
    std::cerr << "tagwright-make-efw: cannot write " << files[1] << "\n";
    return 1;
  }
  return 0;
}

/*
 * Reads secrets and yes/no answers a byte at a time into a fixed LineBuffer, either from a regular
 * file or from the controlling terminal. ReadLine limits how many bytes a line may take and
 * records when the line is too long. OnTerminal opens /dev/tty, turns echo off when asked, and
 * restores the saved settings after the body has run. The public functions copy the finished line
 * into a SecretText. Each LineBuffer is wiped when it goes, and so is the single byte that
 * ReadLine reads through.
 */
#include "cli/commands/SecretInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "readerlib/BlockCipher.h"

namespace tw::cli {

namespace {

// A line in a fixed buffer, wiped when it goes.
struct LineBuffer {
  // Holds at most kCapacity characters. Bytes past that are still counted by ReadLine, but they
  // are dropped and only `overlong` records them.
  std::array<char, SecretText::kCapacity> text{};
  std::size_t size = 0;
  bool overlong = false;
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  // The whole array is wiped, not only the first `size` bytes.
  ~LineBuffer() { SecureWipe(text.data(), text.size()); }
};

// Reads up to the line end; stops after `maxBytes` bytes, so a huge file or a stream without
// line ends cannot keep the command busy.
bool ReadLine(int fd, LineBuffer& line, std::size_t maxBytes) {
  char c = 0;
  std::size_t taken = 0;
  for (;;) {
    // The check comes before each read. With maxBytes 10, ten characters other than LF are taken
    // and the eleventh byte is never read, even if it is the LF.
    if (taken == maxBytes) {
      line.overlong = true;
      break;
    }
    const ssize_t n = ::read(fd, &c, 1);
    // A read interrupted by a signal is tried again. Any other error ends the line with false.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file ends the line just as LF does. The LF itself is neither stored nor counted.
    if (n == 0 || c == '\n') break;
    ++taken;
    if (line.size < line.text.size()) {
      line.text[line.size++] = c;
    } else {
      line.overlong = true;
    }
  }
  // Only a CR that is the last stored character is dropped, so "abc\r" gives "abc".
  if (line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  SecureWipe(&c, sizeof c);
  return true;
}

// Runs `body` on /dev/tty with echo off (when `quiet`); false without a terminal.
template <typename Body>
bool OnTerminal(bool quiet, Body body) {
  // The controlling terminal is used, so the prompt and the answer work even when stdin and stdout
  // are redirected.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  const bool terminal = ::tcgetattr(fd, &saved) == 0;
  if (!terminal) {
    ::close(fd);
    return false;
  }
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With ECHO off, ECHONL still shows the newline when Enter is pressed, so later output starts
    // on a fresh line.
    silent.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &silent);
  }
  // The saved settings are restored whatever the body returns. TCSAFLUSH also drops any input that
  // was typed but not read.
  const bool ok = body(fd);
  ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  return ok;
}

void Say(int fd, std::string_view text) {
  // The write result is discarded: a prompt that fails to show does not stop the read.
  [[maybe_unused]] const ssize_t shown = ::write(fd, text.data(), text.size());
}

}  // namespace

std::string ReadSecretFile(const std::string& path, std::string_view what, std::size_t maxLength,
                           SecretText& secret, bool& overlong, std::ostream& err) {
  const std::string unreadable = "Unable to read the " + std::string(what) + "!";
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. fstat then refuses
  // anything that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return unreadable + " (" + std::strerror(errno) + ")";
  struct stat info {};
  std::string problem;
  LineBuffer line;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = unreadable + " (\"" + path + "\" is not a regular file.)";
  } else {
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
      err << "Warning: the " << what << " \"" << path << "\" can be read by other users.\n";
    }
    // The extra 2 leave room for a CR and one more character. With maxLength 8, "12345678\r" fits,
    // while "123456789" is kept as 9 characters and flagged by the size test below.
    if (!ReadLine(fd, line, maxLength + 2)) problem = unreadable;
  }
  ::close(fd);
  // `overlong` and `secret` are set even when a problem is returned. The caller decides by the
  // returned text.
  overlong = line.overlong || line.size > maxLength;
  secret.Assign({line.text.data(), line.size});
  return problem;
}

bool ReadSecretFromTerminal(std::string_view prompt, SecretText& secret) {
  return OnTerminal(true, [&](int fd) {
    Say(fd, prompt);
    LineBuffer line;
    if (!ReadLine(fd, line, SecretText::kCapacity)) return false;
    secret.Assign({line.text.data(), line.size});
    return true;
  });
}

std::optional<bool> AskYesNoOnTerminal(std::string_view question) {
  bool yes = false;
  const bool asked = OnTerminal(false, [&](int fd) {
    Say(fd, question);
    Say(fd, " [y/N] ");
    LineBuffer line;
    if (!ReadLine(fd, line, SecretText::kCapacity)) return false;
    // An empty answer, or any first character other than y or Y, counts as No.
    yes = line.size > 0 && (line.text[0] == 'y' || line.text[0] == 'Y');
    return true;
  });
  if (!asked) return std::nullopt;
  return yes;
}

}  // namespace tw::cli

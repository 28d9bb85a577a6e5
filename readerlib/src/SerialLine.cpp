#include "readerlib/src/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tw {

namespace {

speed_t SpeedOf(int baudRate) {
  switch (baudRate) {
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B9600;
  }
}

// A frame to a reader is short; a line that takes longer than this to accept it is stuck.
constexpr int kWriteStallMs = 2000;

}  // namespace

SerialLine::~SerialLine() { close(); }

bool SerialLine::IsSupportedRate(int baudRate) {
  switch (baudRate) {
    case 9600: case 19200: case 38400: case 57600: case 115200: case 230400: case 460800:
      return true;
    default:
      return false;
  }
}

bool SerialLine::open(const std::string& devicePath, int baudRate) {
  close();
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // TIOCEXCL keeps ordinary users out; flock also keeps out root, which TIOCEXCL does not.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = SpeedOf(baudRate);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  hungUp_ = false;
  return true;
}

void SerialLine::close() {
  if (fd_ < 0) return;
  // Release exclusivity explicitly: a tty that someone else keeps open (a pseudo-terminal
  // whose other side holds it) would otherwise stay exclusive after we are gone.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  hungUp_ = false;
  inputBegin_ = inputEnd_ = 0;
}

std::optional<std::uint8_t> SerialLine::takeBuffered() {
  if (inputBegin_ == inputEnd_) return std::nullopt;
  return input_[inputBegin_++];
}

std::optional<std::uint8_t> SerialLine::readByte(int waitMs) {
  if (auto byte = takeBuffered()) return byte;
  if (fd_ < 0 || hungUp_) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (ready == 0) return std::nullopt;  // quiet for the whole wait
    if (pfd.revents & POLLIN) {
      const ssize_t n = ::read(fd_, input_.data(), input_.size());
      if (n > 0) {
        inputBegin_ = 0;
        inputEnd_ = static_cast<std::size_t>(n);
        return takeBuffered();
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // read() gives 0 or EIO once the other side is gone: a vanished reader, not a quiet line.
    hungUp_ = true;
    return std::nullopt;
  }
}

int SerialLine::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || hungUp_) return 0;
  std::size_t done = 0;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteStallMs);
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      if (errno == EIO) hungUp_ = true;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd pfd{fd_, POLLOUT, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0 || (pfd.revents & (POLLHUP | POLLERR))) break;
  }
  return static_cast<int>(done);
}

void SerialLine::purge() {
  inputBegin_ = inputEnd_ = 0;
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

void SerialLine::setModemLine(int line, bool on) {
  // Pseudo-terminals have no modem lines (ENOTTY); a missing line changes nothing for us.
  if (fd_ >= 0) ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SerialLine::setDtr(bool on) { setModemLine(TIOCM_DTR, on); }
void SerialLine::setRts(bool on) { setModemLine(TIOCM_RTS, on); }

}  // namespace tw

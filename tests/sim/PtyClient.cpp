#include "tests/sim/PtyClient.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tw::sim::test {

namespace {

speed_t codeOf(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B0;
  }
}

int msUntil(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

PtyClient::PtyClient(const std::string& path, int baud) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0 && !setBaud(baud)) {
    ::close(fd_);
    fd_ = -1;
  }
}

PtyClient::~PtyClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool PtyClient::setBaud(int baud) {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  if (cfsetspeed(&tio, codeOf(baud)) != 0) return false;
  return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

void PtyClient::write(std::string_view text) { write(bytesOf(text)); }

void PtyClient::write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::optional<std::uint8_t> PtyClient::readByte(std::chrono::steady_clock::time_point until) {
  if (!pending_.empty()) {
    const auto b = pending_.front();
    pending_.erase(pending_.begin());
    return b;
  }
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, msUntil(until)) <= 0) return std::nullopt;
    if ((p.revents & POLLIN) == 0) return std::nullopt;  // hang-up
    std::uint8_t buffer[256];
    const auto n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.assign(buffer, buffer + n);
    const auto b = pending_.front();
    pending_.erase(pending_.begin());
    return b;
  }
}

std::vector<std::uint8_t> PtyClient::readQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  std::vector<std::uint8_t> out;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    auto b = readByte(std::min(end, std::chrono::steady_clock::now() + quiet));
    if (!b) break;
    out.push_back(*b);
  }
  return out;
}

std::optional<std::string> PtyClient::readLine(std::chrono::milliseconds timeout, std::string_view lineEnd) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (auto b = readByte(until)) {
    line.push_back(static_cast<char>(*b));
    if (line.ends_with(lineEnd)) {
      line.resize(line.size() - lineEnd.size());
      return line;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> PtyClient::readFrame(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  auto next = [&] { return readByte(until); };
  auto b = next();
  if (!b || *b != 0x02) return std::nullopt;
  auto address = next();
  auto len = next();
  if (!address || *address != 0x00 || !len) return std::nullopt;
  const std::size_t n = *len == 0 ? 256 : *len;
  std::vector<std::uint8_t> data;
  std::uint8_t check = *len;
  for (std::size_t i = 0; i < n; ++i) {
    auto d = next();
    if (!d) return std::nullopt;
    data.push_back(*d);
    check ^= *d;
  }
  auto bcc = next();
  auto etx = next();
  if (!bcc || *bcc != check || !etx || *etx != 0x03) return std::nullopt;
  return data;
}

std::vector<std::uint8_t> binaryCommand(std::uint8_t station, std::string_view code,
                                        const std::vector<std::uint8_t>& data) {
  const auto len = static_cast<std::uint8_t>(code.size() + data.size());
  std::vector<std::uint8_t> frame{0x02, station, len};
  std::uint8_t check = station ^ len;
  for (char c : code) {
    frame.push_back(static_cast<std::uint8_t>(c));
    check ^= static_cast<std::uint8_t>(c);
  }
  for (auto d : data) {
    frame.push_back(d);
    check ^= d;
  }
  frame.push_back(check);
  frame.push_back(0x03);
  return frame;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace tw::sim::test

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::sim::test {

using namespace std::chrono_literals;

// The host side of a simulated line, with plain POSIX calls: opens the terminal like a serial
// port, sets the rate, writes frames and reads what comes back.
class PtyClient {
 public:
  explicit PtyClient(const std::string& path, int baud = 9600);
  ~PtyClient();
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool setBaud(int baud);

  void write(std::string_view text);
  void write(const std::vector<std::uint8_t>& bytes);

  // Everything that arrives until the line has been quiet for `quiet` (or `limit` passed).
  std::vector<std::uint8_t> readQuiet(std::chrono::milliseconds quiet = 150ms,
                                      std::chrono::milliseconds limit = 3000ms);
  std::string readQuietText(std::chrono::milliseconds quiet = 150ms) {
    const auto b = readQuiet(quiet);
    return {b.begin(), b.end()};
  }
  // One line ended by `lineEnd` (without it), or nullopt when none arrives within `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = 2000ms, std::string_view lineEnd = "\r\n");
  // One reader-to-host binary frame's data (STX 00h LEN data BCC ETX, checked), or nullopt.
  std::optional<std::vector<std::uint8_t>> readFrame(std::chrono::milliseconds timeout = 2000ms);

  // Asks and returns the answer line / frame.
  std::optional<std::string> ask(std::string_view command) {
    write(command);
    return readLine();
  }

 private:
  std::optional<std::uint8_t> readByte(std::chrono::steady_clock::time_point until);

  int fd_ = -1;
  std::vector<std::uint8_t> pending_;
};

// Host-to-reader binary frame: STX, station, LEN, payload, BCC (station ^ LEN ^ payload), ETX.
std::vector<std::uint8_t> binaryCommand(std::uint8_t station, std::string_view code,
                                        const std::vector<std::uint8_t>& data = {});

std::vector<std::uint8_t> bytesOf(std::string_view text);

}  // namespace tw::sim::test

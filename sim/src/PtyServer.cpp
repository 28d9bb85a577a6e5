#include "sim/src/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "sim/src/LineRate.h"

namespace tw::sim {

namespace {

constexpr auto kLongestSleep = std::chrono::milliseconds(100);

bool makeRaw(int fd, int baud) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (baud > 0) {
    const speed_t code = speedCodeOf(baud);
    if (code != B0) cfsetspeed(&tio, code);
  }
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

timespec toTimespec(std::chrono::nanoseconds d) {
  if (d < std::chrono::nanoseconds::zero()) d = std::chrono::nanoseconds::zero();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

PtyServer::PtyServer(BusOptions options) : options_(std::move(options)), bus_(options_.readers) {}

PtyServer::~PtyServer() { stop(); }

bool PtyServer::openTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  std::array<char, PATH_MAX> name{};
  if (ptsname_r(master_, name.data(), name.size()) != 0) return false;
  slavePath_ = name.data();
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return false;
  // A new terminal is cooked and echoes; both sides go raw before any client opens it.
  const int baud = bus_.size() > 0 ? bus_.reader(0).baudRate() : 9600;
  if (!makeRaw(slave_, baud) || !makeRaw(master_, baud)) return false;
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return wake_ >= 0;
}

bool PtyServer::createLink() {
  const auto& link = options_.linkPath;
  if (link.empty()) return true;
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) return false;  // never replace a file
  // Replace an old link in one step, so that no client ever finds the name missing.
  const std::string temporary = link + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(slavePath_.c_str(), temporary.c_str()) != 0) return false;
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  linkCreated_ = true;
  return true;
}

void PtyServer::removeLink() {
  if (!linkCreated_) return;
  linkCreated_ = false;
  std::array<char, PATH_MAX> target{};
  const auto n = ::readlink(options_.linkPath.c_str(), target.data(), target.size() - 1);
  // Leave the name alone if someone else has taken it over since.
  if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slavePath_) {
    ::unlink(options_.linkPath.c_str());
  }
}

void PtyServer::closeAll() {
  removeLink();
  closeFd(master_);
  closeFd(slave_);
  closeFd(wake_);
}

bool PtyServer::start() {
  if (running_.load() || master_ >= 0) return false;
  if (!openTerminal() || !createLink()) {
    closeAll();
    slavePath_.clear();
    return false;
  }
  stopping_.store(false);
  running_.store(true);
  thread_ = std::thread([this] { serve(); });
  return true;
}

void PtyServer::stop() {
  stopping_.store(true);
  wake();
  if (thread_.joinable()) thread_.join();
  running_.store(false);
  closeAll();
}

void PtyServer::wake() const {
  if (wake_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
}

void PtyServer::inject(std::vector<std::uint8_t> bytes) {
  {
    std::lock_guard lock(injectMutex_);
    injected_.insert(injected_.end(), bytes.begin(), bytes.end());
  }
  wake();
}

int PtyServer::lineBaud() const {
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) return 0;
  const int out = lineRateOf(cfgetospeed(&tio));
  return out != 0 ? out : lineRateOf(cfgetispeed(&tio));
}

PtyServer::Clock::duration PtyServer::byteTime() const {
  const int baud = std::max(lineBaud(), 50);
  return std::chrono::nanoseconds(10'000'000'000LL / baud);  // start, eight data and stop bit
}

void PtyServer::enqueueBytes(const std::vector<std::uint8_t>& bytes) {
  // Like a real line whose receiver overflows, output beyond what the client keeps up with is lost.
  if (queue_.size() + bytes.size() > kMaxQueued) return;
  if (queue_.empty()) paceNext_ = std::max(paceNext_, Clock::now());
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

void PtyServer::enqueue(const std::vector<Transmission>& transmissions, int baud) {
  if (silent_.load()) return;
  for (const auto& t : transmissions) {
    // Sent at another rate than the client's, an answer arrives as garbage; the client's
    // driver would discard it with framing errors, so it is simply not delivered.
    if (t.baudRate == baud) enqueueBytes(t.bytes);
  }
}

void PtyServer::takeInjected() {
  std::vector<std::uint8_t> bytes;
  {
    std::lock_guard lock(injectMutex_);
    bytes.swap(injected_);
  }
  if (!bytes.empty()) enqueueBytes(bytes);
}

void PtyServer::takeInput(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  const auto step = byteTime();
  auto arrival = std::max(inboxNext_, now);
  for (const auto b : bytes) {
    arrival += step;
    inbox_.emplace_back(arrival, b);
  }
  inboxNext_ = arrival;
}

void PtyServer::feedDueInput(Clock::time_point now) {
  if (silent_.load()) inbox_.clear();
  std::vector<std::uint8_t> due;
  while (!inbox_.empty() && inbox_.front().first <= now) {
    due.push_back(inbox_.front().second);
    inbox_.pop_front();
  }
  if (due.empty()) return;
  const int baud = lineBaud();
  enqueue(bus_.receive(due, baud, now), baud);
}

void PtyServer::writeDue(Clock::time_point now) {
  while (!queue_.empty()) {
    std::size_t count = queue_.size();
    if (options_.paceAtLineRate) {
      if (now < paceNext_) return;
      const auto step = byteTime();
      const auto due = static_cast<std::size_t>((now - paceNext_) / step) + 1;
      count = std::min(count, due);
    }
    std::vector<std::uint8_t> chunk(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    const auto n = ::write(master_, chunk.data(), chunk.size());
    if (n <= 0) return;  // the client's input is full: wait for POLLOUT
    queue_.erase(queue_.begin(), queue_.begin() + n);
    if (options_.paceAtLineRate) {
      paceNext_ += byteTime() * n;
      return;
    }
  }
}

void PtyServer::serve() {
  // A paced line wakes every byte time (22 us at 460800 Bd); the kernel's default timer slack
  // of 50 us would make every command heard and every answer's last byte sent that much late.
  if (options_.paceAtLineRate || options_.paceInputAtLineRate) prctl(PR_SET_TIMERSLACK, 1UL);
  std::array<std::uint8_t, 4096> buffer{};
  while (!stopping_.load()) {
    auto now = Clock::now();
    takeInjected();
    writeDue(now);

    auto until = now + kLongestSleep;
    if (auto d = bus_.deadline()) until = std::min(until, *d);
    const bool waitingToPace = options_.paceAtLineRate && !queue_.empty() && paceNext_ > now;
    if (waitingToPace) until = std::min(until, paceNext_);
    // One wake-up when the last byte of what the client wrote has arrived; the host writes a
    // command in one go, so nothing is heard later than on a real line.
    if (!inbox_.empty()) until = std::min(until, inbox_.back().first);

    std::array<pollfd, 2> fds{};
    fds[0] = {master_, POLLIN, 0};
    if (!queue_.empty() && !waitingToPace) fds[0].events |= POLLOUT;
    fds[1] = {wake_, POLLIN, 0};
    const auto timeout = toTimespec(std::chrono::duration_cast<std::chrono::nanoseconds>(until - now));
    const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (ready < 0 && errno != EINTR) break;
    now = Clock::now();

    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
    }
    if (fds[0].revents & POLLIN) {
      const auto n = ::read(master_, buffer.data(), buffer.size());
      if (n > 0 && !silent_.load()) {
        const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
        if (options_.paceInputAtLineRate) {
          takeInput(bytes, now);
        } else {
          const int baud = lineBaud();
          enqueue(bus_.receive(bytes, baud, now), baud);
        }
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Not expected while the slave side is held open; avoid spinning if it happens anyway.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    feedDueInput(now);
    enqueue(bus_.poll(now), lineBaud());
  }
  running_.store(false);
}

}  // namespace tw::sim

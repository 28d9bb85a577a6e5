// The PC/SC State window's logic on a real pcscd with the simulated readers: card insertion,
// removal and return as pcsc-lite reports them on a handle opened in direct mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DeviceType.h"
#include "PcscLiteCardAccess.h"
#include "PcscStatusMonitor.h"

namespace tw {
namespace {

constexpr const char* kKroReader = "Kro RFID to PC/SC 00 00";
constexpr auto kLimit = std::chrono::seconds(10);

// In a private mount namespace with its own /run/pcscd, this pcscd cannot meet another one
// on the machine. Needs root; without it the machine's socket folder is used.
void IsolatePcscdSocket() {
  if (geteuid() != 0) return;
  if (unshare(CLONE_NEWNS) != 0) return;
  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  mkdir("/run/pcscd", 0755);
  mount("tmpfs", "/run/pcscd", "tmpfs", 0, "size=1m,mode=0755");
}

int RunScript(const std::string& folder, const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("TAGWRIGHT_PCSC_SIM_DIR", folder.c_str(), 1);
    setenv("TAGWRIGHT_PCSC_DRIVER", TW_PCSC_SIM_DRIVER, 1);
    std::vector<char*> argv;
    std::string script = TW_PCSC_SIM_SCRIPT;
    argv.push_back(script.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    execv(script.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PcscStatusOnPcscdTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    IsolatePcscdSocket();
    char pattern[] = "/tmp/tw-app-pcscd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(RunScript(folder_, {"conf"}), 0);

    pcscd_ = fork();
    ASSERT_GE(pcscd_, 0);
    if (pcscd_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
      const std::string log = folder_ + "/pcscd.log";
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      const std::string conf = folder_ + "/reader.conf";
      execlp("pcscd", "pcscd", "--foreground", "-c", conf.c_str(), nullptr);
      execl("/usr/sbin/pcscd", "pcscd", "--foreground", "-c", conf.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_TRUE(WaitForReaders()) << "pcscd did not list the simulated readers; see "
                                  << folder_ << "/pcscd.log";
  }

  static void TearDownTestSuite() {
    if (context_ != 0) SCardReleaseContext(context_);
    context_ = 0;
    if (pcscd_ > 0) {
      kill(pcscd_, SIGTERM);
      waitpid(pcscd_, nullptr, 0);
    }
    pcscd_ = -1;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  static bool WaitForReaders() {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
      if (context_ == 0 &&
          SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_) != SCARD_S_SUCCESS) {
        context_ = 0;
      }
      if (context_ != 0) {
        char names[4096];
        DWORD length = sizeof names;
        if (SCardListReaders(context_, nullptr, names, &length) == SCARD_S_SUCCESS) {
          for (const char* p = names; *p != '\0'; p += std::strlen(p) + 1) {
            if (std::string(p) == kKroReader) return true;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Switches the simulated card and waits until pcscd has seen it.
  static bool SetCard(bool present) {
    if (RunScript(folder_, {present ? "insert" : "remove", "kro"}) != 0) return false;
    SCARD_READERSTATE state{};
    state.szReader = kKroReader;
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
      if (SCardGetStatusChange(context_, 500, &state, 1) == SCARD_S_SUCCESS) {
        if (((state.dwEventState & SCARD_STATE_PRESENT) != 0) == present) return true;
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
      }
    }
    return false;
  }

  void SetUp() override {
    ASSERT_TRUE(SetCard(false));
    DWORD protocol = 0;
    ASSERT_EQ(SCardConnect(context_, kKroReader, SCARD_SHARE_DIRECT, 0, &handle_, &protocol),
              SCARD_S_SUCCESS);
    monitor_.Refresh(true, kDeviceMakerPcsc);
  }

  void TearDown() override {
    if (handle_ != 0) SCardDisconnect(handle_, SCARD_LEAVE_CARD);
  }

  static inline std::string folder_;
  static inline pid_t pcscd_ = -1;
  static inline SCARDCONTEXT context_ = 0;
  SCARDHANDLE handle_ = 0;
  PcscStatusMonitor monitor_;
};

TEST_F(PcscStatusOnPcscdTest, FollowsTheCardInOutAndBack) {
  PcscLiteCardAccess card(handle_);
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "No card found");
  EXPECT_EQ(monitor_.AtrText(), "");

  ASSERT_TRUE(SetCard(true));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "3B 80 80 01 01 ");
  EXPECT_FALSE(monitor_.Tick(card).atrChanged);
  EXPECT_EQ(monitor_.StatusText(), "Card present");

  // pcsc-lite keeps reporting the card as removed on this handle until a reconnect works.
  ASSERT_TRUE(SetCard(false));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "No card found");
  EXPECT_EQ(monitor_.AtrText(), "");

  ASSERT_TRUE(SetCard(true));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "3B 80 80 01 01 ");
  EXPECT_TRUE(monitor_.Polling());
}

TEST_F(PcscStatusOnPcscdTest, InverseConventionAtrShowsPresentWithEmptyBox) {
  ASSERT_EQ(RunScript(folder_, {"set", "kro", "atr=3F9611801F"}), 0);
  ASSERT_TRUE(SetCard(true));
  PcscLiteCardAccess card(handle_);
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "");
  ASSERT_TRUE(SetCard(false));
  ASSERT_EQ(RunScript(folder_, {"set", "kro", "atr=3B80800101"}), 0);
}

}  // namespace
}  // namespace tw

// The "DESFire" page without its widgets: the SAM mode switch, authentication, the application
// and file ID lists, the file parameters the library keeps, and any of 50 DESFire and SAM
// commands with free data, all through the reader library's DESFire command layer.
//
// The page never interprets a DESFire status: every answer goes to the log as the reader gave
// it, and only the application and file ID lists are filled from answers. The SAM state lives
// in the buttons: "SAM OFF" is enabled while a SAM mode is on, "1", "2", "3" while none is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/common/CardPageLogic.h"
#include "readerlib/DataBuffer.h"

namespace tw {

// What the page needs of the reader beyond the connection: the command layer's entry point and
// the two line services around the SAM switch when a reader opens. Tests hand in their own.
class DesfireLink {
 public:
  virtual ~DesfireLink() = default;
  // `parameters` and `answer` in the framing of the connection.
  virtual DataBuffer& Operation(int operation, const DataBuffer& parameters, DataBuffer& answer) = 0;
  virtual void Resync() = 0;
  virtual void Flush() = 0;
};

// The firmware families whose readers have the DESFire command layer (Zwyn 2, Plenivox 1).
bool HasDesfireLayer(FirmwareFamily family);

// The link over the connection's serial reader (nothing while none is open).
std::unique_ptr<DesfireLink> MakeConnectionDesfireLink(ReaderConnection& connection);

class DesfireLogic final : public CardPageLogic {
 public:
  static constexpr std::string_view kKeyNoKey = "AuthKeyNo";
  static constexpr std::string_view kKeyKey = "AuthData";
  static constexpr std::string_view kAppIdKey = "AppID";
  static constexpr std::string_view kFileIdKey = "FileID";
  static constexpr std::string_view kComSetKey = "ComSet";
  static constexpr std::string_view kAccessKey = "Access";
  // The index into Commands() of the drop-down list, as decimal text.
  static constexpr std::string_view kCommandKey = "Command";
  static constexpr std::string_view kDataKey = "Data";

  static constexpr std::string_view kSamOff = "sam-off";
  static constexpr std::string_view kSam1 = "sam-1";
  static constexpr std::string_view kSam2 = "sam-2";
  static constexpr std::string_view kSam3 = "sam-3";
  static constexpr std::string_view kLogin = "login";
  static constexpr std::string_view kGetAppIds = "get-app-ids";
  static constexpr std::string_view kSelectApp = "select-app";
  static constexpr std::string_view kGetFileIds = "get-file-ids";
  static constexpr std::string_view kSetFileSettings = "set-file-settings";
  static constexpr std::string_view kSend = "send";

  // The key field's label without a SAM mode and with one.
  static constexpr std::string_view kKeyLabel = "Ke&y(16)";
  static constexpr std::string_view kSamKeyLabel = "AuthMode(1)+KeyNoSAM(1)+Ke&yV(1)[+TagUID(7)]";
  // The application list's entry for the card level; the file list's text without files.
  static constexpr std::string_view kCardLevel = "000000";
  static constexpr std::string_view kNoFile = "00";
  // Shown under "Data:" for a command without parameters.
  static constexpr std::string_view kNoHint = "None";
  // The remarks in front of the card's and the SAM's answers to Select App. in a SAM mode.
  static constexpr std::string_view kTagRemark = "Tag ";
  static constexpr std::string_view kSamRemark = "SAM ";
  // Logged in red when the Command field names no item of the list.
  static constexpr std::string_view kNoCommand = "No DESFire command is selected.";

  // The command layer's operations the buttons use.
  static constexpr int kOpSamMode = 0;
  static constexpr int kOpAuthenticate = 1;
  static constexpr int kOpGetApplicationIds = 8;
  static constexpr int kOpSelectApplication = 9;
  static constexpr int kOpGetFileIds = 12;
  static constexpr int kOpSetFileParameters = 32;
  static constexpr int kOpSamSelectApplication = 56;

  struct Command {
    std::string_view item;
    int operation;
    std::string_view hint;  // empty: kNoHint
  };
  static constexpr std::size_t kCommandCount = 50;
  static const std::array<Command, kCommandCount>& Commands();
  // The item texts of the Command list, in list order.
  static std::span<const std::string_view> CommandItems();

  explicit DesfireLogic(PageContext& context);
  DesfireLogic(PageContext& context, std::unique_ptr<DesfireLink> link);
  ~DesfireLogic() override;

  // The selected item of the command list; nullopt when the field names none.
  std::optional<std::size_t> CommandIndex() const;
  // What "Data:" is followed by: the selected command's hint, kNoHint without one.
  std::string_view DataHint() const;
  // The caption of the key field's label, which follows the SAM mode buttons.
  std::string_view KeyLabel() const { return keyLabel_; }
  // A SAM mode is on ("SAM OFF" enabled).
  bool SamOn() const { return samOn_; }

  // The application and file lists follow the card's answers.
  std::span<const std::string_view> Items(std::string_view key) const override;
  bool IsEnabled(std::string_view action) const override;
  std::string DisabledReason(std::string_view action) const override;
  // Switches the SAM off on a reader that has the DESFire layer and enables the page when the
  // reader confirms it.
  void UpdateForReader() override;
  void LoadSection(const SettingsSection& section) override;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;

 private:
  // An operation as the page runs it: Terminal paused, normal receive mode meanwhile.
  DataBuffer Exchange(int operation, const DataBuffer& parameters);
  void LogAnswer(const DataBuffer& answer);
  bool IsModeAnswer(const DataBuffer& answer, std::uint8_t mode) const;
  void SwitchSam(std::uint8_t mode);
  void Login();
  void GetApplicationIds();
  void SelectApplication();
  void GetFileIds();
  void SetFileSettings();
  void Send();
  void ResetApplicationList();
  void ResetFileList();
  void SetList(std::vector<std::string>& list, std::vector<std::string_view>& views,
               std::vector<std::string> items);
  void NormaliseAll();

  std::unique_ptr<DesfireLink> link_;
  bool ready_ = false;  // the reader confirmed the SAM off when it opened
  std::string notReady_;
  bool samOn_ = false;
  std::string_view keyLabel_ = kKeyLabel;
  std::vector<std::string> appIds_;
  std::vector<std::string_view> appIdViews_;
  std::vector<std::string> fileIds_;
  std::vector<std::string_view> fileIdViews_;
};

}  // namespace tw

// The Terminal's log: one RTF document that grows with every entry, plus its plain text.
//
// The RTF text is the model (it is what "save" writes); the plain text and the coloured runs are
// kept alongside so that a view can show the log and "::logview" can dump it without parsing
// RTF. Every append costs time in proportion to the entry only, never to the log's length:
// the document is extended in place and views receive just the new runs.
//
// Entry format: each AppendLog makes one paragraph. A pending remark (green) opens it, a status
// byte (navy) may follow, then the body in the caller's colour ends it. A colour code is written
// only when the colour changes. Backslashes and braces in logged text are escaped and bytes
// outside printable ASCII are written as \'hh, so no answer can break the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readerlib/DataBuffer.h"
#include "terminal/LogListener.h"
#include "session/LogSink.h"

namespace tw {

class LogDocument final : public LogSink {
 public:
  // Tahoma 8 pt and the six log colours; the document after "Clear View".
  static constexpr std::string_view kEmptyDocument =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}}{\\colortbl "
      ";\\red0\\green0\\blue0;\\red128\\green128\\blue128;\\red0\\green0\\blue255;\\red255\\green0\\blue0;"
      "\\red0\\green128\\blue0;\\red0\\green0\\blue128;}\\uc1\\f0\\fs16}";

  static constexpr std::uint8_t kNoStatus = 0xFF;

  LogDocument();

  using LogSink::AppendLog;
  void AppendLog(std::string_view text, int colour) override;
  // With status mode 2 and a last status other than FFh the status byte is shown first as
  // "%02X " in navy, and it chooses the form of the bytes: d = (status >> 1) & 3; d = 1 shows
  // the first byte as a character and a blank and the rest as "%02X "; d = 2 shows every byte
  // as a character; anything else shows every byte as "%02X ".
  void AppendLog(std::span<const std::uint8_t> bytes, int colour) override;

  // The Terminal's receive buffer: text in ASCII framing, else a counted byte string.
  void AppendReceived(const DataBuffer& buffer, bool asciiFraming, int colour);

  // Empties the log; the next entry writes its colour code again.
  void ClearLog();

  // Printed in green at the start of the next entry, then forgotten. Includes its parentheses.
  void SetPendingRemark(std::string remark) override { pendingRemark_ = std::move(remark); }
  const std::string& PendingRemark() const { return pendingRemark_; }

  // The open reader's status mode (0 ASCII, 1 binary, 2 binary with a status byte in front of
  // every answer) and the status byte of the last answer (FFh = none). The Terminal keeps both
  // current; they decide how logged bytes are shown.
  void SetStatusMode(std::uint8_t mode) { statusMode_ = mode; }
  void SetLastStatus(std::uint8_t status) { lastStatus_ = status; }

  // The RTF document; always ends with "}".
  const std::string& Rtf() const { return rtf_; }
  // What the document shows, "\n" between paragraphs.
  const std::string& PlainText() const { return plain_; }

  // The coloured runs of the plain text, oldest first; a view built late starts from these.
  std::size_t RunCount() const { return runs_.size(); }
  std::vector<LogRun> RunsFrom(std::size_t first) const;

  // One listener (the view), or null. It must outlive the document or be unset first.
  void SetListener(LogListener* listener) { listener_ = listener; }

  // Appends the plain text with CR LF line ends and a line
  // "*** dd.mm.yyyy hh:mm:ss LogView ***" and an empty line, to the file (created when
  // missing). Returns false, having changed nothing, when the file cannot be opened.
  bool SaveLogText(const std::filesystem::path& file) const;
  bool SaveLogText(const std::filesystem::path& file, const std::tm& localTime) const;

  // Writes the RTF document, replacing the file in one step.
  bool SaveRtf(const std::filesystem::path& file) const;

 private:
  struct StoredRun {
    std::size_t begin;
    int colour;
  };

  void AppendRemark();
  void AppendRtf(std::string_view text, int colour, bool paragraphStart, bool paragraphEnd);
  void AppendEscaped(std::string_view text);
  void FinishEntry(std::size_t firstNewRun);

  std::string rtf_;
  std::string plain_;
  std::vector<StoredRun> runs_;
  std::vector<LogRun> newRuns_;
  int lastColour_ = kNoStatus;
  // A blank written right after an RTF control word is its delimiter and stays invisible.
  bool endsInControlWord_ = true;
  std::string pendingRemark_;
  std::uint8_t statusMode_ = 0;
  std::uint8_t lastStatus_ = kNoStatus;
  LogListener* listener_ = nullptr;
};

}  // namespace tw

#include "terminal/LogDocument.h"

#include <cstdio>

#include "terminal/FileIo.h"

namespace tw {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, std::uint8_t byte) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  out += kUpper[byte >> 4];
  out += kUpper[byte & 0x0F];
}

// Dumps are written in pieces so that a long log is never copied whole.
constexpr std::size_t kDumpChunk = 1 << 16;

}  // namespace

LogDocument::LogDocument() : rtf_(kEmptyDocument) {}

void LogDocument::AppendLog(std::string_view text, int colour) {
  if (text.empty()) return;
  const std::size_t firstNewRun = runs_.size();
  AppendRemark();
  AppendRtf(text, NormalLogColour(colour), false, true);
  FinishEntry(firstNewRun);
}

void LogDocument::AppendLog(std::span<const std::uint8_t> bytes, int colour) {
  if (bytes.empty()) return;
  const std::size_t firstNewRun = runs_.size();
  AppendRemark();

  std::uint8_t status = 0;
  if (statusMode_ == 2) {
    status = lastStatus_;
    if (status != kNoStatus) {
      std::string shown;
      AppendHexByte(shown, status);
      shown += ' ';
      AppendRtf(shown, kLogNavy, false, false);
    }
  }

  const int form = (status >> 1) & 3;
  std::string body;
  body.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (form == 2 || (form == 1 && i == 0)) {
      body += static_cast<char>(bytes[i]);
      if (form == 1) body += ' ';
    } else {
      AppendHexByte(body, bytes[i]);
      body += ' ';
    }
  }
  AppendRtf(body, NormalLogColour(colour), false, true);
  FinishEntry(firstNewRun);
}

void LogDocument::AppendReceived(const DataBuffer& buffer, bool asciiFraming, int colour) {
  if (asciiFraming) {
    AppendLog(TextOf(buffer), colour);
  } else {
    AppendLog(CountedOf(buffer), colour);
  }
}

void LogDocument::ClearLog() {
  std::string(kEmptyDocument).swap(rtf_);
  std::string().swap(plain_);
  std::vector<StoredRun>().swap(runs_);
  lastColour_ = kNoStatus;
  endsInControlWord_ = true;
  if (listener_ != nullptr) listener_->LogCleared();
}

std::vector<LogRun> LogDocument::RunsFrom(std::size_t first) const {
  std::vector<LogRun> runs;
  for (std::size_t i = first; i < runs_.size(); ++i) {
    const std::size_t end = i + 1 < runs_.size() ? runs_[i + 1].begin : plain_.size();
    runs.push_back({std::string_view(plain_).substr(runs_[i].begin, end - runs_[i].begin), runs_[i].colour});
  }
  return runs;
}

void LogDocument::AppendRemark() {
  if (pendingRemark_.empty()) return;
  AppendRtf(pendingRemark_, kLogGreen, true, false);
  pendingRemark_.clear();
}

void LogDocument::AppendRtf(std::string_view text, int colour, bool paragraphStart, bool paragraphEnd) {
  rtf_.pop_back();  // the closing "}" is put back at the end
  if (paragraphStart) {
    rtf_ += "\\pard";
    endsInControlWord_ = true;
  }
  if (colour != lastColour_) {
    rtf_ += "\\cf";
    rtf_ += static_cast<char>('1' + colour);
    lastColour_ = colour;
    endsInControlWord_ = true;
  }
  const std::size_t runBegin = plain_.size();
  rtf_ += ' ';
  if (!endsInControlWord_) plain_ += ' ';
  endsInControlWord_ = false;
  AppendEscaped(text);
  if (paragraphEnd) {
    rtf_ += "\\par";
    plain_ += '\n';
    endsInControlWord_ = true;
  }
  rtf_ += '}';
  if (plain_.size() > runBegin) runs_.push_back({runBegin, colour});
}

void LogDocument::AppendEscaped(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rtf_ += "\\par\\pard ";
      plain_ += '\n';
      ++i;
    } else if (c == '\r' || c == '\n') {
      rtf_ += c;  // RTF readers skip a lone line end, so it shows nothing
    } else if (c == '\\' || c == '{' || c == '}') {
      rtf_ += '\\';
      rtf_ += c;
      plain_ += c;
    } else if ((byte < 0x20 && c != '\t') || byte >= 0x7F) {
      rtf_ += "\\'";
      rtf_ += kHexDigits[byte >> 4];
      rtf_ += kHexDigits[byte & 0x0F];
      plain_ += c;
    } else {
      rtf_ += c;
      plain_ += c;
    }
  }
}

void LogDocument::FinishEntry(std::size_t firstNewRun) {
  if (listener_ == nullptr || firstNewRun == runs_.size()) return;
  newRuns_ = RunsFrom(firstNewRun);
  listener_->LogAppended(newRuns_);
}

bool LogDocument::SaveLogText(const std::filesystem::path& file) const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SaveLogText(file, local);
}

bool LogDocument::SaveLogText(const std::filesystem::path& file, const std::tm& localTime) const {
  char dateLine[96];
  std::snprintf(dateLine, sizeof dateLine, "*** %02i.%02i.%04i %02i:%02i:%02i LogView ***\r\n\r\n",
                localTime.tm_mday, localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour,
                localTime.tm_min, localTime.tm_sec);

  if (plain_.empty()) return AppendToRegularFile(file, dateLine);
  // The first piece creates the file; nothing is written anywhere when it cannot be opened.
  std::string piece;
  piece.reserve(kDumpChunk + 2);
  for (std::size_t i = 0; i < plain_.size(); ++i) {
    if (plain_[i] == '\n') {
      piece += "\r\n";
    } else {
      piece += plain_[i];
    }
    if (piece.size() >= kDumpChunk) {
      if (!AppendToRegularFile(file, piece)) return false;
      piece.clear();
    }
  }
  if (plain_.back() != '\n') piece += "\r\n";
  piece += dateLine;
  return AppendToRegularFile(file, piece);
}

bool LogDocument::SaveRtf(const std::filesystem::path& file) const {
  return WriteFileAtomically(file, rtf_);
}

}  // namespace tw

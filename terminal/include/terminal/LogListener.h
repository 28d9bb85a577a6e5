// How a log view follows the log document without re-reading it.
#pragma once

#include <span>
#include <string_view>

namespace tw {

// A piece of visible log text in one colour. The text is 8-bit (Latin-1) and uses "\n" as the
// paragraph separator; it is exactly what an RTF reader shows for the matching part of the
// document. The view stays valid until the document changes next.
struct LogRun {
  std::string_view text;
  int colour = 0;  // 0..5, see LogSink.h
};

class LogListener {
 public:
  virtual ~LogListener() = default;

  // The runs one append added, in order; appending their texts to what the view shows keeps
  // it equal to the document's plain text.
  virtual void LogAppended(std::span<const LogRun> runs) = 0;

  // The log was emptied.
  virtual void LogCleared() = 0;

 protected:
  LogListener() = default;
  LogListener(const LogListener&) = default;
  LogListener& operator=(const LogListener&) = default;
};

}  // namespace tw

// An output stream buffer that hands over whole lines, so that several runs can share one
// terminal line by line (each prefixed with its port) and stderr can be kept for a report.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tw::cli {

class LineStreamBuf final : public std::streambuf {
 public:
  // `onLine` gets each line without its newline.
  explicit LineStreamBuf(std::function<void(std::string_view)> onLine) : onLine_(std::move(onLine)) {}
  ~LineStreamBuf() override { Finish(); }
  LineStreamBuf(const LineStreamBuf&) = delete;
  LineStreamBuf& operator=(const LineStreamBuf&) = delete;

  // Hands over a last line that has no newline yet.
  void Finish() {
    if (!pending_.empty()) onLine_(std::exchange(pending_, {}));
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    Put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) Put(text[i]);
    return count;
  }

 private:
  void Put(char c) {
    if (c != '\n') {
      pending_ += c;
      return;
    }
    onLine_(pending_);
    pending_.clear();
  }

  std::function<void(std::string_view)> onLine_;
  std::string pending_;
};

}  // namespace tw::cli

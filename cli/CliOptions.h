// Global options of tagwright-cli and the command words that follow them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoAnswer = 3;
inline constexpr int kExitCannotOpen = 4;
inline constexpr int kExitCannotInitialise = 5;
// A card page (tagwright-cli page) logged an error line.
inline constexpr int kExitPageError = 6;
// A "::expect" of send or macro was not met.
inline constexpr int kExitExpectationFailed = 7;

inline constexpr const char* kDefaultSimulatedFamily = "Plenivox 1.1";

struct CliOptions {
  std::optional<std::string> port;            // --port PATH (the first, or the one a run uses)
  std::vector<std::string> ports;             // every --port PATH, in the order given
  bool json = false;                          // --json: one JSON document on stdout
  std::optional<std::string> simulateFamily;  // --simulate [FAMILY]
  std::optional<std::string> simulatedCard;   // --card TYPE[:UID], checked by the parser
  std::optional<std::string> cardFile;        // --card-file FILE
  std::optional<std::string> pcscReader;      // --pcsc [NAME] ("" = first listed reader)
  std::optional<int> baudRate;                // --baud N (manual open)
  std::optional<bool> binaryProtocol;         // --protocol ascii|binary (manual open)
  bool fast = false;                          // --fast: scan with the "pr" probe
  std::optional<std::uint8_t> station;        // --station ID
  std::optional<std::uint32_t> timeoutMs;     // --timeout MS
  bool trace = false;                         // --trace
  std::optional<std::string> logRtf;          // --log-rtf FILE: the log document, saved at the end
  std::optional<std::string> settingsFile;    // --settings FILE: page sections to load first
  bool assumeYes = false;                     // --yes: every question is answered Yes
  bool help = false;
  std::string command;                        // first word after the options
  std::vector<std::string> arguments;         // words after the command
};

struct ParseResult {
  CliOptions options;
  std::string error;  // non-empty: a usage error to report
};

ParseResult ParseCommandLine(const std::vector<std::string>& words);

// Parses "12", "0x0C" or "0Ch"-free decimal/hex station and timeout values.
std::optional<long> ParseNumber(const std::string& text);

}  // namespace tw::cli

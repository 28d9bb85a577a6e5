// tagwright-sim: serves simulated reader modules on a pseudo-terminal until SIGINT or SIGTERM.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/CardFile.h"
#include "sim/CardTypes.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"
#include "sim/ToolFiles.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tagwright-sim [options]\n"
    "Serves one or more simulated RFID reader modules on a pseudo-terminal. The first line\n"
    "printed is the path of the terminal to open as the serial port.\n"
    "\n"
    "  --family TEXT        firmware version text (default \"Plenivox 1.1\"), one of:\n"
    "                       \"Zwyn 2.0\" .. \"Zwyn 2.3\", \"ISO 0.9v\", \"QVR 1.0\", \"KORVATIN 1.0\",\n"
    "                       \"KORVATIN 0.12b\", \"Mifare 0.14e/f\", \"Mifare 0.15d\", \"Mifare 0.15e\",\n"
    "                       \"Mifare 1.0\", \"Plenivox 1.0\", \"Plenivox 1.1\"\n"
    "  --protocol ascii|binary   framing the readers start in (default ascii)\n"
    "  --baud N             line rate the readers start at (default 9600)\n"
    "  --stations A[,B...]  station IDs 1..254, one reader each (default 1)\n"
    "  --status-prefix      binary answers start with a status byte\n"
    "  --card TYPE[:UID]    the card in every reader's field: classic1k (the default type),\n"
    "                       classic4k, typeb, iso15693, wiegand, jewel, myd, ksw, or none; a\n"
    "                       bare UID (8, 14 or 20 hex digits) is a classic1k card; ksw:FILE\n"
    "                       is a KSW logger holding the values of FILE\n"
    "  --card-file FILE     the card's memory is kept in FILE and written back after every\n"
    "                       change; a missing FILE starts a fresh card of the --card type\n"
    "                       (one station only)\n"
    "  --link PATH          also reach the terminal through this symbolic link\n"
    "  --pace               send answers at the byte time of the line rate\n"
    "  --firmware FILE      the bootloader accepts this encrypted firmware file (.efw) ...\n"
    "  --password-file F    ... whose password is the first line of F (both or neither)\n"
    "  --help               show this text\n"
    "\n"
    "While it serves, lines on standard input swap the card: \"card TYPE[:UID]\" or\n"
    "\"card none\". Each accepted line is confirmed on standard output (\"card TYPE UID\" or\n"
    "\"card none\"); \"ksw advance SECONDS\" lets a KSW logger in the field live through that\n"
    "many seconds (confirmed \"ksw advanced SECONDS\"); other lines get a message on standard\n"
    "error.\n";

// The chunks of a firmware file take at most 2^31 - 8 bytes.
constexpr std::size_t kMaxFirmwareFileBytes = std::size_t{1} << 31;

struct Options {
  tw::sim::BusOptions bus;
  std::optional<tw::sim::Card> card;  // nullopt: no card
  std::optional<std::string> cardFile;
  std::optional<std::string> firmwareFile;
  std::optional<std::string> passwordFile;
};

bool takesValue(std::string_view option) {
  for (std::string_view known : {"--family", "--protocol", "--baud", "--stations", "--card", "--card-file",
                                 "--link", "--firmware", "--password-file"}) {
    if (option == known) return true;
  }
  return false;
}

// The firmware file and its key, checked as an upload checks them; the message on failure.
struct AcceptedFirmware {
  std::vector<std::uint8_t> file;
  tw::sim::FirmwareKey key{};
};

std::optional<AcceptedFirmware> loadFirmware(const Options& options, std::string& message) {
  const tw::sim::ToolInput file = tw::sim::readToolInput(*options.firmwareFile, kMaxFirmwareFileBytes, "firmware file");
  if (!file.bytes) {
    message = file.error;
    return std::nullopt;
  }
  const std::size_t size = file.bytes->size();
  if (size < tw::sim::kFirmwareCheckBlockSize + tw::sim::kFirmwareChunkSize ||
      (size - tw::sim::kFirmwareCheckBlockSize) % tw::sim::kFirmwareChunkSize != 0) {
    message = "the firmware file " + *options.firmwareFile + " is not a check block and whole 256-byte chunks";
    return std::nullopt;
  }
  const tw::sim::ToolInput password = tw::sim::readPasswordLine(*options.passwordFile, std::cerr);
  if (!password.bytes) {
    message = password.error;
    return std::nullopt;
  }
  const auto key = tw::sim::firmwareKeyOf(*password.bytes);
  if (!key) {
    message = "the password has more than 16 characters";
    return std::nullopt;
  }
  AcceptedFirmware accepted{{file.bytes->begin(), file.bytes->end()}, *key};
  return accepted;
}

std::optional<int> parseNumber(std::string_view text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Returns the options, or the message to print; an empty message means --help.
std::optional<Options> parse(int argc, char** argv, std::string& message) {
  tw::sim::ReaderSpec spec;
  std::vector<std::uint8_t> stations{1};
  Options options;
  bool cardGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      message.clear();
      return std::nullopt;
    }
    if (arg == "--status-prefix") {
      spec.statusPrefix = true;
      continue;
    }
    if (arg == "--pace") {
      options.bus.paceAtLineRate = true;
      continue;
    }
    if (!takesValue(arg)) {
      message = "unknown option " + std::string(arg);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      message = "missing value after " + std::string(arg);
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    if (arg == "--family") {
      spec.version = value;
    } else if (arg == "--protocol") {
      if (value != "ascii" && value != "binary") {
        message = "--protocol takes ascii or binary";
        return std::nullopt;
      }
      spec.binary = value == "binary";
    } else if (arg == "--baud") {
      const auto baud = parseNumber(value);
      if (!baud) {
        message = "--baud takes a number";
        return std::nullopt;
      }
      spec.baudRate = *baud;
    } else if (arg == "--stations") {
      stations.clear();
      std::stringstream list{std::string(value)};
      std::string item;
      while (std::getline(list, item, ',')) {
        const auto id = parseNumber(item);
        if (!id || *id < 1 || *id > 254) {
          message = "--stations takes IDs from 1 to 254";
          return std::nullopt;
        }
        stations.push_back(static_cast<std::uint8_t>(*id));
      }
      if (stations.empty()) {
        message = "--stations needs at least one ID";
        return std::nullopt;
      }
    } else if (arg == "--card") {
      auto spec = tw::sim::parseCardSpec(value);
      if (!spec.valid) {
        message = "--card takes 8, 14 or 20 hex digits or TYPE[:UID]: " + spec.error;
        return std::nullopt;
      }
      options.card = std::move(spec.card);
      cardGiven = true;
    } else if (arg == "--card-file") {
      options.cardFile = value;
    } else if (arg == "--link") {
      options.bus.linkPath = value;
    } else if (arg == "--firmware") {
      options.firmwareFile = value;
    } else if (arg == "--password-file") {
      options.passwordFile = value;
    } else {
      message = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  if (options.firmwareFile.has_value() != options.passwordFile.has_value()) {
    message = "--firmware and --password-file go together";
    return std::nullopt;
  }
  if (options.cardFile && stations.size() != 1) {
    message = "--card-file serves one station only";
    return std::nullopt;
  }
  // Without --card a card file starts a fresh default card.
  if (options.cardFile && !cardGiven) options.card = tw::sim::parseCardSpec("classic1k").card;
  options.bus.readers.clear();
  for (auto id : stations) {
    spec.stationId = id;
    options.bus.readers.push_back(spec);
  }
  return options;
}

// The reader of control lines is detached and may still wait on standard input when the
// simulator stops: it touches the simulator only under this lock, while `serving`.
std::mutex controlMutex;
bool serving = true;

// "ksw advance SECONDS": the loggers in the fields live through that many seconds.
void advanceLoggers(tw::sim::PtySimulator& simulator, const std::string& text) {
  std::uint32_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    std::cerr << "tagwright-sim: ksw advance takes a number of seconds (0 to 4294967295), not \"" << text
              << "\"" << std::endl;
    return;
  }
  const std::lock_guard<std::mutex> lock(controlMutex);
  if (!serving) return;
  bool advanced = false;
  for (std::size_t i = 0; i < simulator.readerCount(); ++i) {
    advanced = simulator.reader(i).advanceCardClock(seconds) || advanced;
  }
  if (advanced) {
    std::cout << "ksw advanced " << seconds << std::endl;
  } else {
    std::cerr << "tagwright-sim: no KSW logger in the field" << std::endl;
  }
}

// "card TYPE[:UID]" and "card none" swap the card of every reader; "ksw advance SECONDS" moves
// the loggers' clock on; anything else is reported.
void readControlLines(tw::sim::PtySimulator& simulator) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.starts_with("ksw advance ")) {
      advanceLoggers(simulator, line.substr(12));
      continue;
    }
    if (!line.starts_with("card ")) {
      std::cerr << "tagwright-sim: unknown control line \"" << line
                << "\" (card TYPE[:UID], card none or ksw advance SECONDS)" << std::endl;
      continue;
    }
    const auto spec = tw::sim::parseCardSpec(line.substr(5));
    if (!spec.valid) {
      std::cerr << "tagwright-sim: " << spec.error << std::endl;
      continue;
    }
    const std::lock_guard<std::mutex> lock(controlMutex);
    if (!serving) return;
    for (std::size_t i = 0; i < simulator.readerCount(); ++i) {
      if (spec.card) {
        simulator.reader(i).placeCard(*spec.card);
      } else {
        simulator.reader(i).removeCard();
      }
    }
    if (spec.card) {
      std::cout << "card " << spec.card->type << " " << tw::sim::cardUidText(*spec.card) << std::endl;
    } else {
      std::cout << "card none" << std::endl;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  const auto options = parse(argc, argv, message);
  if (!options) {
    if (message.empty()) {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "tagwright-sim: " << message << "\n" << kUsage;
    return 2;
  }

  std::optional<AcceptedFirmware> firmware;
  if (options->firmwareFile) {
    firmware = loadFirmware(*options, message);
    if (!firmware) {
      std::cerr << "tagwright-sim: " << message << "\n";
      return 1;
    }
  }

  std::optional<tw::sim::Card> storedCard;
  if (options->cardFile) {
    auto opened = tw::sim::openCardFile(*options->cardFile, options->card);
    if (!opened.card) {
      std::cerr << "tagwright-sim: " << opened.error << "\n";
      return 1;
    }
    storedCard = std::move(opened.card);
  }

  // Started in the background of an interactive shell, a read of the terminal would stop the
  // whole simulator; ignored, the read fails and only the control lines are lost.
  std::signal(SIGTTIN, SIG_IGN);

  // Block the stop signals before the serving thread starts, so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tw::sim::PtySimulator simulator(options->bus);
  if (!simulator.start()) {
    std::cerr << "tagwright-sim: cannot open a pseudo-terminal"
              << (options->bus.linkPath.empty() ? "" : " or create the link (an existing file is never replaced)")
              << "\n";
    return 1;
  }
  if (options->cardFile) {
    simulator.reader(0).placeCard(*storedCard, tw::sim::cardFileWriter(*options->cardFile, std::cerr));
  } else if (options->card) {
    for (std::size_t i = 0; i < simulator.readerCount(); ++i) simulator.reader(i).placeCard(*options->card);
  }
  if (firmware) {
    for (std::size_t i = 0; i < simulator.readerCount(); ++i) {
      if (!simulator.reader(i).expectFirmware(firmware->file, firmware->key)) {
        std::cerr << "tagwright-sim: the password does not open the firmware file " << *options->firmwareFile << "\n";
        simulator.stop();
        return 1;
      }
    }
  }
  const int requested = options->bus.readers.front().baudRate;
  if (simulator.reader(0).baudRate() != requested) {
    std::cerr << "tagwright-sim: this firmware cannot run at " << requested << " Bd, serving at "
              << simulator.reader(0).baudRate() << " Bd\n";
  }
  if (options->bus.readers.front().binary && !simulator.reader(0).binaryFraming()) {
    std::cerr << "tagwright-sim: this firmware speaks ASCII framing only\n";
  }
  std::cout << simulator.slavePath() << std::endl;
  // The reader of control lines may still wait on standard input at exit; the process ends it.
  std::thread(readControlLines, std::ref(simulator)).detach();

  int received = 0;
  sigwait(&stopSignals, &received);
  {
    const std::lock_guard<std::mutex> lock(controlMutex);
    serving = false;
  }
  simulator.stop();
  return 0;
}

// Card files: the image of one card in a small text format, so that what one simulator run
// writes to a card the next one reads back.
//
//   tagwright card
//   type classic1k
//   uid 04A1B2C3
//   00 04A1B2C3DC0000000000000000000000
//   01 00000000000000000000000000000000
//   ...
//
// One line per 16-byte memory row, numbered from 00 in hex, all rows of the type present and in
// order. Empty lines and lines starting with "#" are ignored.
//
// A DESFire card has no rows; its structure follows the uid instead:
//
//   desfire 0F 00000000000000000000000000000000          card key settings, master key
//   app 123456 0F 0000...0000 0000...0000                AID, key settings, its keys (1..14)
//   file 1 0 3 1111 32 0 0 0 0 0 0 0102...               of the app above: number, type,
//        communication settings, access rights (hex), size or record size, maximum records,
//        lower limit, upper limit, value, limited credit, limited credit enabled (0/1), data
//        in hex ("-" when there is none: value files, empty record files)
//
// Numbers are decimal except where hex is said; AIDs and access rights are written as values.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "sim/Card.h"
#include "sim/ReaderModel.h"

namespace tw::sim {

std::string formatCardFile(const Card& card);
// The card of the text; nullopt with `error` (naming the line) when it is malformed.
std::optional<Card> parseCardFile(std::string_view text, std::string& error);

struct CardFileOpen {
  std::optional<Card> card;
  bool created = false;
  std::string error;  // names the file
};

// The card stored in `path`. A file that does not exist is created holding `fresh` (no card and
// an error when there is none). A file that is no regular file (a folder, a FIFO, a symbolic
// link), too large or malformed is refused and left as it was.
CardFileOpen openCardFile(const std::string& path, const std::optional<Card>& fresh);

// Writes the card to `path` in one step (a temporary file in the same folder, renamed over it);
// never through a symbolic link, never over anything but a regular file. Empty, or the reason.
std::string writeCardFile(const std::string& path, const Card& card);

// An observer for ReaderModel::placeCard that writes every change back to `path`; a failed
// write is reported on `errors`.
ReaderModel::CardObserver cardFileWriter(std::string path, std::ostream& errors);

}  // namespace tw::sim

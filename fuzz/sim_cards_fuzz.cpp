// Feeds arbitrary commands to a simulated reader with a card in its field, then writes the card
// to a card file and reads it back. The first byte picks the firmware, the card type and the
// framing; then each command is a length byte and that many bytes. The card file read back must
// equal the card, and any text given to the card-file reader must be refused or read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "sim/CardFile.h"
#include "sim/CardTypes.h"
#include "sim/ReaderModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr const char* kVersions[] = {"Plenivox 1.1", "Zwyn 2.2", "Mifare 1.0", "ISO 0.9v", "Mifare 0.15e"};
  constexpr std::size_t kVersionCount = sizeof kVersions / sizeof kVersions[0];
  tw::sim::ReaderSpec spec;
  spec.version = kVersions[data[0] % kVersionCount];
  tw::sim::ReaderModel model(spec);
  const auto types = tw::sim::cardTypes();
  const auto& type = types[(data[0] / kVersionCount) % types.size()];
  model.placeCard(type.make(type.defaultUid));
  const bool binary = (data[0] & 0x80) != 0;

  const std::span<const std::uint8_t> input(data + 1, size - 1);
  for (std::size_t i = 0; i < input.size();) {
    const std::size_t n = std::min<std::size_t>(input[i], input.size() - i - 1);
    model.executeUnsplit(input.subspan(i + 1, n), binary);
    i += 1 + n;
  }

  const auto card = model.card();
  std::string error;
  const auto back = tw::sim::parseCardFile(tw::sim::formatCardFile(*card), error);
  if (!back || !(*back == *card)) std::abort();

  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (const auto parsed = tw::sim::parseCardFile(text, error)) {
    const auto again = tw::sim::parseCardFile(tw::sim::formatCardFile(*parsed), error);
    if (!again || !(*again == *parsed)) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}

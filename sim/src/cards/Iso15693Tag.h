#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// The request handling an ISO 15693 tag shares: inventory, stay quiet, select, reset to ready,
// read and write single block and get system information, with the addressed, selected and
// quiet states. Blocks are 4 bytes, four to an image row. A tag says through the hooks how
// many blocks it has, which of them are locked, what its system information reports and which
// commands of its own it takes.
class Iso15693Tag : public CardTechnology {
 public:
  static constexpr std::size_t kBlockBytes = 4;

  Radio radio() const override { return Radio::Iso15693; }
  void powerUp() override { state_ = State::Ready; }
  std::vector<std::uint8_t> select() override { return image_.uid; }
  CardAnswer transceive(CardFrame frame, FrameKind kind) override;

 protected:
  enum class State { Ready, Quiet, Selected };

  // The optional fields of the system information besides the memory size.
  struct SystemInformation {
    bool dsfidAndAfi = false;
    std::optional<std::uint8_t> icReference;
  };

  // Error codes of an answer with the error flag.
  static constexpr std::uint8_t kNotSupported = 0x01;
  static constexpr std::uint8_t kFormat = 0x02;
  static constexpr std::uint8_t kNoSuchBlock = 0x10;
  static constexpr std::uint8_t kLocked = 0x12;

  Iso15693Tag(Card& image, std::size_t blocks) : image_(image), blocks_(blocks) {}

  // True when the tag answers an inventory with an AFI or a mask, false when it answers only
  // the plain one (no AFI, mask length 0).
  virtual bool takesMaskedInventory() const { return true; }
  // The block security status a read with the option flag reports (1: locked).
  virtual std::uint8_t lockStatus(std::size_t /*index*/) const { return 0x00; }
  virtual bool writable(std::size_t /*index*/) const { return true; }
  virtual SystemInformation systemInformation() = 0;
  // A command the shared part does not know, once its addressing was checked.
  virtual CardAnswer custom(std::uint8_t /*command*/, CardFrame /*params*/) { return error(kNotSupported); }

  static std::vector<std::uint8_t> error(std::uint8_t code) { return {0x01, code}; }
  std::vector<std::uint8_t> uidOnAir() const;  // least significant byte first
  std::uint8_t* block(std::size_t index);

  Card& image_;
  State state_ = State::Ready;

 private:
  CardAnswer inventory(std::uint8_t flags, CardFrame params) const;

  std::size_t blocks_;
};

}  // namespace tw::sim

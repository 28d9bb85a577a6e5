// Runs one DESFire or SAM operation over a Link with the program's session state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "readerlib/src/desfire/DesfireLink.h"
#include "readerlib/src/desfire/DesfireSession.h"
#include "readerlib/src/desfire/OperationTable.h"

namespace tw::desfire {

// Frame of one "t" request: bytes after the PCB (command and parameters), at most.
inline constexpr std::size_t kMostFramePayload = 58;

class Engine {
 public:
  Engine(Link& link, SessionStore& store) : link_(link), store_(store) {}
  // The answer of operation `op` with the caller's parameter bytes.
  Reply run(int op, std::span<const std::uint8_t> parameters);

 private:
  // One card exchange, or the reply that ends the operation.
  struct CardAnswer {
    std::optional<Reply> failure;
    std::uint8_t status = 0;
    Bytes data;
  };
  // One SAM exchange: the APDU response (data and SW1 SW2), or the reply that ends it.
  struct SamAnswer {
    std::optional<Reply> failure;
    Bytes response;
    bool succeeded(std::uint8_t sw2 = 0x00) const;
    Bytes payload() const;  // the response without SW1 SW2
  };
  enum class Protection { Plain, Mac, Enciphered };

  SlotState& slot() { return store_.slot(); }

  CardAnswer transfer(std::span<const std::uint8_t> payload);
  CardAnswer collect(std::span<const std::uint8_t> payload);
  Reply simple(std::span<const std::uint8_t> payload);
  Reply chainedWrite(const Bytes& header, const Bytes& data);

  Reply samRaw(std::uint8_t function, std::span<const std::uint8_t> payload);
  SamAnswer apdu(std::span<const std::uint8_t> command);
  Reply samOperation(const OperationSpec& spec, std::span<const std::uint8_t> p);
  Reply activate(std::optional<std::uint8_t> mode);
  bool speedChange(std::uint8_t pps1);

  Reply authenticate(std::span<const std::uint8_t> p);
  Reply authenticateWithKey(std::uint8_t keyNo, std::span<const std::uint8_t> key);
  Reply authenticateThroughSam(std::span<const std::uint8_t> p);
  Reply authenticateHost(std::span<const std::uint8_t> p);
  Reply changeKey(std::span<const std::uint8_t> p);
  Reply changeKeySettings(std::span<const std::uint8_t> p);
  Reply dataOperation(int op, std::span<const std::uint8_t> p);

  Protection protection();
  // Secure messaging with the session key, on the host or in the SAM.
  std::optional<Reply> protect(Protection how, std::span<const std::uint8_t> data, Bytes& out);
  std::optional<Reply> unprotect(Protection how, const Bytes& in, std::optional<std::size_t> length,
                                 Bytes& out);
  // `plain` with its CRC and padding, enciphered for sending.
  std::optional<Reply> encipher(std::span<const std::uint8_t> plain, Bytes& out);
  // Whole blocks enciphered for sending, on the host only.
  std::optional<Reply> encipherBlocks(Bytes& blocks);
  std::optional<Reply> mac(std::span<const std::uint8_t> data, Bytes& out);

  Link& link_;
  SessionStore& store_;
};

}  // namespace tw::desfire

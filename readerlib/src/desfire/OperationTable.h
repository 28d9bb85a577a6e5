// The operations of the DESFire command layer: what each one sends and which parameter sizes
// it takes. The frames themselves are built by DesfireEngine.
//
// Layouts of the caller's parameters where the DESFire and SAM command sets leave a choice
// (multi-byte numbers are least significant byte first, as DESFire has them):
//
// | op | parameters                                             | sent                                      |
// |----|--------------------------------------------------------|-------------------------------------------|
// |  4 | KeyNo, KeySettings, NewKey(16), OldKey(16)  (34)        | C4 KeyNo + 24 bytes enciphered with the    |
// |    |                                                        | session key: NewKey CRC(NewKey) 00x6 when  |
// |    |                                                        | KeyNo is the authenticated key, else       |
// |    |                                                        | (New^Old) CRC(New^Old) CRC(NewKey) 00 00;  |
// |    |                                                        | KeySettings is not sent                    |
// |  4 | KeyNo, KeyCompMeth, OldKeyNo, OldKeyV, NewKeyNo,       | SAM: 80 C4 KeyCompMeth 00 Lc OldKeyNo      |
// |    | NewKeyV [, TagUID(7)]  (6, 13; SAM modes 1 and 2)      | OldKeyV NewKeyNo NewKeyV [UID] -> 24 bytes |
// |    |                                                        | cryptogram; card: C4 KeyNo + cryptogram    |
// | 23 | Offset(3), Data(0..230)                                | 3D FileNo Offset Length(3) + protected     |
// |    |                                                        | data, in frames of at most 59 bytes        |
// | 24 | Offset(3), Length(3), Data(1..230)                     | 3B FileNo Offset Length + protected data   |
// |    |                                                        | (Offset and Length sent as given)          |
// | 49 | OldKeyCEK, KeyNo, ProMas, Entry [, SamUID(7)] (62, 69) | 80 C1 KeyNo ProMas Lc OldKeyCEK Entry [UID]|
// | 51 | OldKeyNoCLim, RefNoKUC, ProMas, Entry(6) [, UID] (9,16)| 80 CC RefNoKUC ProMas Lc Entry [UID]       |
// |    |                                                        | (the entry goes plain: OldKeyNoCLim unused)|
// | 53 | KeyCompMeth, OldKeyNo, OldKeyV, NewKeyNo, NewKeyV      | 80 C4 KeyCompMeth 00 Lc OldKeyNo OldKeyV   |
// |    | [, SamUID(7)]  (5, 12)                                 | NewKeyNo NewKeyV [UID]                     |
// | 55 | AuthMode, KeyNo, KeyV, Key(16) [, SamUID(7)] (19, 26)  | 80 A4 AuthMode 00 Lc KeyNo KeyV [UID] 00,  |
// |    |                                                        | then 80 A4 00 00 10 + 16 bytes             |
// | 59 | AuthMode, KeyNo, KeyV, EncRndB(8) [, DivInput(8)]      | 80 0A AuthMode 00 Lc KeyNo KeyV EncRndB    |
// |    | (11, 19; AuthMode bit 0: diversified)                  | [DivInput]                                 |
// | 60 | EncRndA'(8)                                            | 80 0A 00 00 08 + 8 bytes                   |
// | 61 | Data(1..230), MAC(4)                                   | 80 5C 00 00 Lc Data MAC                    |
// | 62 | Data(1..230)                                           | 80 7C 00 00 Lc Data                        |
// | 63 | ReadLength(3), Data(8..230)                            | 80 DD 00 00 Lc ReadLength Data             |
// | 64 | Data(1..230)                                           | 80 ED 00 00 Lc Data                        |
//
// Protected data of operations 21..28 (current file parameters of operation 32; plain when the
// high nibble of the second access-rights byte is Eh or the communication setting is 0 or 2):
//  - MACed: data followed by the first 4 bytes of the CBC MAC (zero IV, encryption direction)
//    over the data padded with zeros to whole blocks;
//  - enciphered: data, its CRC_A (low byte first) and zeros to whole blocks, sent in the
//    send mode (decryption direction) of CBC and received as CBC ciphertext, IV zero for each
//    message; each answer is checked and deciphered in reverse.
// With a session held by the SAM (mode 1) the SAM's generate MAC, verify MAC, encipher and
// decipher commands (62, 61, 64, 63) do the cryptography: encipher takes the plain data and
// appends CRC and padding itself; decipher is told the plain length (when a whole-file read
// leaves it open, each length the padding allows is tried) and answers the checked data.
// Operation 1 through the SAM (4..12 bytes: KeyNo, AuthMode, SAM key number, SAM key version,
// diversification input) runs 59 and 60 between the card's frames; in mode 2 it then takes
// the session key with 57 and the host does the data cryptography.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw::desfire {

enum class Target { Card, Sam, Local };

struct OperationSpec {
  int op;
  Target target;
  std::uint8_t command;  // DESFire command byte or SAM instruction
  // Accepted parameter sizes; 0xFF ends the list. `openEnded`: `sizes[0]` or more.
  std::uint8_t sizes[4];
  bool openEnded = false;
};

// The operation, or null for a number that is no operation.
const OperationSpec* FindOperation(int op);
// True when `size` parameter bytes fit the operation.
bool SizeFits(const OperationSpec& spec, std::size_t size);

// Largest data transfer of one operation.
inline constexpr std::size_t kMostData = 230;

}  // namespace tw::desfire

// DESFire cards and a SAM in one of the reader's contact slots, through one entry point.
//
// Each operation number stands for one DESFire command (1..32, sent inside "transfer data")
// or one SAM command (0, 48..64, 66, sent as T=1 blocks through the raw reader code "e").
// Parameters and answers are in the reader's framing: hex text in ASCII framing, a counted
// byte string in binary framing. Marker answers (letters, in binary framing as their bytes):
//  - "?"  parameters of the wrong size or not hex text (nothing sent);
//  - "R"  a transfer above 230 data bytes (nothing sent), or an answer too long for the buffer;
//  - "S" + two status bytes: the card answered a status other than success (91h + its native
//         status, "S91AE" in ASCII), also when a chained transfer stops half-way; a failed
//         check of a MAC or of enciphered data is "S911E", a card that cannot prove the key
//         "S91AE";
//  - "A"  a MACed or enciphered operation without an authentication (nothing sent);
//  - "F"  a SAM answer shorter than a T=1 block (5 bytes), a failed SAM activation, or an
//         answer that does not fit the exchange;
//  - "C"  a SAM block with a wrong check byte;
//  - a marker of the reader itself (such as "N": no card) is passed on unchanged.
// Successful card operations answer the card's status byte 00h followed by the data (read
// data deciphered and checked); SAM operations answer the APDU response with SW1 SW2.
#pragma once

#include "readerlib/DataBuffer.h"

namespace tw {

class Reader;

// Runs operation `operation` with `parameters` and returns `answer` (emptied first; an empty
// answer means the reader did not answer). The authentication state of each slot is kept
// between calls and wiped when it is replaced or when the port closes. Null reader: empty.
DataBuffer& DesfireOperation(Reader* reader, int operation, const DataBuffer& parameters,
                             DataBuffer& answer);

}  // namespace tw

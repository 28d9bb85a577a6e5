// DESFire cards and a SAM in one of the reader's contact slots, through one entry point.
//
// Each operation number stands for one DESFire command (1..32, sent inside "transfer data")
// or one SAM command (0, 48..64, 66, sent as T=1 blocks through the raw reader code "e").
// Parameters and answers are in the reader's framing: hex text in ASCII framing, a counted
// byte string in binary framing. Marker answers: "?" parameters of the wrong size (nothing
// sent), "R" a transfer above 230 data bytes (nothing sent), "S" + two status bytes for a card
// status other than success.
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

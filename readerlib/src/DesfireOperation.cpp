#include "readerlib/Desfire.h"

namespace tw {

// Placeholder until the command layer lands: every operation is refused as badly sized.
DataBuffer& DesfireOperation(Reader* reader, int /*operation*/, const DataBuffer& /*parameters*/,
                             DataBuffer& answer) {
  ClearData(answer);
  if (reader == nullptr) return answer;
  answer = TextData("?");
  return answer;
}

}  // namespace tw

// The kind tags of the scene-file stream, shared by its byte stream and its value serialisation.
#pragma once

#include "c4d_hyperfile.h"

namespace scenestream {

// The kind tag in front of every value.
enum Tag : UChar {
  kTagInt16 = 1,
  kTagUInt16,
  kTagInt32,
  kTagUInt32,
  kTagInt64,
  kTagFloat,
  kTagFloat32,
  kTagBool,
  kTagChar,
  kTagUChar,
  kTagVector,
  kTagVector32,
  kTagMatrix,
  kTagString,
  kTagFilename,
  kTagTime,
  kTagMemory,
  kTagArray,
  kTagContainer,
  kTagGeData,
  kTagBlock,
};

// Running out of data at the top level means the file ends early; inside a block, the block's own
// length and its contents disagree.
inline FILEERROR ShortageError(Bool insideBlock) {
  return insideBlock ? FILEERROR::RANGE : FILEERROR::READ;
}

}  // namespace scenestream

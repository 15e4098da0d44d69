#include "outputs/output_generators.h"

// The generators join here as they are built; until then every output mode gives the host a null
// object.
BaseObject* MakeVertexColorPointObject(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeHairOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeTpOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeXpOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeSplineOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeMultiInstanceOutput(const OutputArguments& /*args*/) {
  return nullptr;
}

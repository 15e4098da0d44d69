/*
 * Generators that make nothing: each answers nullptr, so the cache becomes a null object; the
 * removal changes nothing.
 */
#include "outputs/output_generators.h"

BaseObject* MakeVertexColorPointObject(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeSplineOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
BaseObject* MakeMultiInstanceOutput(const OutputArguments& /*args*/) {
  return nullptr;
}
void RemoveMultiInstanceOutput(BaseObject& /*object*/, BaseDocument* /*doc*/) {}

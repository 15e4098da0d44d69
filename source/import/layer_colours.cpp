#include "import/layer_colours.h"

#include "maxon/parallelfor.h"

void TransformLayerColours(LayerBuildRecord& record, COLORSPACETRANSFORMATION transformation) {
  Vector32* const colours = record.colours;
  if (!colours) return;
  const auto convert = [colours, transformation](Int i) {
    colours[i] = Vector32(TransformColor(Vector(colours[i]), transformation));
  };
  if (record.count > kParallelColourThreshold) {
    maxon::ParallelFor::Dynamic(0, record.count, convert, maxon::PARALLELFOR_USEMAXIMUMTHREADS,
                                kParallelColourGranularity);
  } else {
    for (Int i = 0; i < record.count; ++i)
      convert(i);
  }
}

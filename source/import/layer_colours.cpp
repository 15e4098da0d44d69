#include "import/layer_colours.h"

#include "maxon/parallelfor.h"

void TransformLayerColours(LayerBuildRecord& record, COLORSPACETRANSFORMATION transformation) {
  TransformColours(record.colours, record.count, transformation);
}

void TransformColours(Vector32* colours, Int count, COLORSPACETRANSFORMATION transformation) {
  if (!colours) return;
  const auto convert = [colours, transformation](Int i) {
    colours[i] = Vector32(TransformColor(Vector(colours[i]), transformation));
  };
  if (count > kParallelColourThreshold) {
    maxon::ParallelFor::Dynamic(0, count, convert, maxon::PARALLELFOR_USEMAXIMUMTHREADS,
                                kParallelColourGranularity);
  } else {
    for (Int i = 0; i < count; ++i)
      convert(i);
  }
}

// Stores a layer in transit as a new layer of a cloud record, next to the layers of its class.
#pragma once

#include "c4d.h"

struct CloudRecord;
struct LayerBuildRecord;

// Adds the build record as a layer of the record, its positions transformed by the matrix. A new
// layer of class key goes into the record's last set directly after the last layer with points whose
// class is key (the index found in an earlier set is applied to the last set), else at the end of
// the last set; a record without sets gets one. False when the layer cannot be made or filled.
Bool StoreCacheLayer(CloudRecord& record, const Matrix& matrix, const LayerBuildRecord& build, UInt16 key);
// The same with the unit matrix, the layer taking over the build record's arrays instead of copying
// them (the build record is left without arrays, also when the layer cannot be made).
Bool StoreCacheLayer(CloudRecord& record, LayerBuildRecord&& build, UInt16 key);

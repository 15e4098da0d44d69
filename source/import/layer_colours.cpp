#include "import/layer_colours.h"

#include <array>
#include <bit>
#include <cstdint>

#include "maxon/parallelfor.h"

namespace {

// The host's colour transforms work channel by channel, and a layer's channels take few distinct
// values (16-bit or 8-bit colours scaled to 0..1), so each thread remembers the last results by the
// channel's bits instead of converting every channel of every point anew.
class ChannelMemo {
 public:
  Float32 Convert(Float32 value, COLORSPACETRANSFORMATION transformation) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Entry& entry = entries_[(bits * 2654435761u) >> (32 - kIndexBits)];
    if (!entry.used || entry.bits != bits || entry.transformation != transformation) {
      entry.converted = static_cast<Float32>(TransformColor(Vector(value), transformation).x);
      entry.bits = bits;
      entry.transformation = transformation;
      entry.used = true;
    }
    return entry.converted;
  }

 private:
  struct Entry {
    std::uint32_t bits = 0;
    COLORSPACETRANSFORMATION transformation = COLORSPACETRANSFORMATION::NONE;
    Float32 converted = 0.0f;
    Bool used = false;
  };
  static constexpr int kIndexBits = 16;  // room for every value of a 16-bit channel
  std::array<Entry, std::size_t(1) << kIndexBits> entries_{};
};

thread_local ChannelMemo t_memo;

void ConvertPoint(Vector32& colour, COLORSPACETRANSFORMATION transformation) {
  colour = Vector32(t_memo.Convert(colour.x, transformation), t_memo.Convert(colour.y, transformation),
                    t_memo.Convert(colour.z, transformation));
}

template <typename Convert>
void ConvertEveryColour(Int count, const Convert& convert) {
  if (count > kParallelColourThreshold) {
    maxon::ParallelFor::Dynamic(0, count, convert, maxon::PARALLELFOR_USEMAXIMUMTHREADS,
                                kParallelColourGranularity);
  } else {
    for (Int i = 0; i < count; ++i)
      convert(i);
  }
}

}  // namespace

void TransformLayerColours(LayerBuildRecord& record, COLORSPACETRANSFORMATION transformation) {
  TransformColours(record.colours, record.count, transformation);
}

void TransformColours(Vector32* colours, Int count, COLORSPACETRANSFORMATION transformation) {
  if (!colours) return;
  ConvertEveryColour(count, [colours, transformation](Int i) { ConvertPoint(colours[i], transformation); });
}

void TransformFileColours(Vector32* colours, Int count, Int32 scale,
                          COLORSPACETRANSFORMATION transformation) {
  if (!colours) return;
  const auto channel = [scale](Float32 value) {
    return static_cast<Float32>(static_cast<Float64>(scale * static_cast<Int32>(value)) / 65535.0);
  };
  ConvertEveryColour(count, [colours, transformation, &channel](Int i) {
    Vector32& colour = colours[i];
    colour = Vector32(channel(colour.x), channel(colour.y), channel(colour.z));
    ConvertPoint(colour, transformation);
  });
}

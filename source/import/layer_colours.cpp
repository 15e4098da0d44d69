#include "import/layer_colours.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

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
      entry.converted = static_cast<Float32>(TransformColor(Vector(value, 0.0, 0.0), transformation).x);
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
void ConvertEveryColour(Int count, const Convert& convert, Int granularity = kParallelColourGranularity) {
  if (count > kParallelColourThreshold) {
    maxon::ParallelFor::Dynamic(0, count, convert, maxon::PARALLELFOR_USEMAXIMUMTHREADS, granularity);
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
  const auto channel = [scale](Int32 value) {
    return static_cast<Float32>(static_cast<Float64>(scale * value) / 65535.0);
  };
  if (count <= kParallelColourThreshold) {
    for (Int i = 0; i < count; ++i) {
      Vector32& colour = colours[i];
      colour = Vector32(channel(static_cast<Int32>(colour.x)), channel(static_cast<Int32>(colour.y)),
                        channel(static_cast<Int32>(colour.z)));
      ConvertPoint(colour, transformation);
    }
    return;
  }
  // Many colours: every value a channel can take is converted once, and the channels are looked up
  // (cheap enough per point to be handed out in large pieces).
  constexpr Int kLookUpGranularity = 4096;
  std::vector<Float32> converted(static_cast<std::size_t>(kChannelValues));
  maxon::ParallelFor::Dynamic(
      0, kChannelValues,
      [&](Int value) {
        converted[static_cast<std::size_t>(value)] = static_cast<Float32>(
            TransformColor(Vector(channel(static_cast<Int32>(value)), 0.0, 0.0), transformation).x);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, kLookUpGranularity);
  const auto look = [&converted](Float32 value) { return converted[static_cast<std::size_t>(value)]; };
  ConvertEveryColour(
      count,
      [colours, &look](Int i) {
        Vector32& colour = colours[i];
        colour = Vector32(look(colour.x), look(colour.y), look(colour.z));
      },
      kLookUpGranularity);
}

// The bare programs the host application's whole-process figures are compared with:
//   bench_bare_las decode IN          decodes every point of IN into arrays, as a layer keeps them
//   bench_bare_las copy IN OUT [SX SY SZ OX OY OZ]
//                                     the same, then writes them to OUT (LAZ when it ends in .laz) as
//                                     the host's export writes an imported cloud: placed as the import
//                                     places it, in the scales and offsets given (else IN's)
//   bench_bare_las make OUT POINTS [grey]
//                                     writes a survey-like cloud of POINTS points (LAS or LAZ), with
//                                     intensities and no colours when grey
// Each runs on one thread with the library's own file reading and writing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bare_las.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Decodes IN; writes the points to OUT when given, in the quantization when given.
int Decode(const char* in, const char* out, const barelas::Quantization* quantization) {
  barelas::Reader reader(in, false);
  if (!reader.IsOpen()) return 1;
  barelas::Arrays arrays;
  if (!arrays.Allocate(reader.PointCount(), std::malloc, std::free) ||
      !reader.DecodeInto(0, reader.PointCount(), arrays))
    return 1;
  if (out) {
    const laszip_header_struct& h = reader.Header();
    const barelas::Quantization source{{h.x_scale_factor, h.y_scale_factor, h.z_scale_factor},
                                       {h.x_offset, h.y_offset, h.z_offset}};
    if (!barelas::WriteFile(out, EndsWith(out, ".laz"), quantization ? *quantization : source,
                            barelas::ImportPlacement(arrays), arrays))
      return 1;
  }
  std::printf("%llu points\n", static_cast<unsigned long long>(arrays.count));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  if (action == "decode" && argc == 3) return Decode(argv[2], nullptr, nullptr);
  if (action == "copy" && argc == 4) return Decode(argv[2], argv[3], nullptr);
  if (action == "copy" && argc == 10) {
    barelas::Quantization given;
    for (int axis = 0; axis < 3; ++axis) {
      given.scale[axis] = std::strtod(argv[4 + axis], nullptr);
      given.offset[axis] = std::strtod(argv[7 + axis], nullptr);
    }
    return Decode(argv[2], argv[3], &given);
  }
  const bool grey = argc == 5 && std::strcmp(argv[4], "grey") == 0;
  if (action == "make" && (argc == 4 || grey))
    return barelas::WriteSurveyFile(argv[2], EndsWith(argv[2], ".laz"),
                                    static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)), !grey)
               ? 0
               : 1;
  std::fprintf(
      stderr, "usage: bench_bare_las decode IN | copy IN OUT [SX SY SZ OX OY OZ] | make OUT POINTS [grey]\n");
  return 2;
}

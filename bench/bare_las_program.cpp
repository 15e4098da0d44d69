// The bare programs the host application's whole-process figures are compared with:
//   bench_bare_las decode IN          decodes every point of IN into arrays, as a layer keeps them
//   bench_bare_las copy IN OUT        the same, then writes them to OUT (LAZ when it ends in .laz)
//   bench_bare_las make OUT POINTS    writes a survey-like cloud of POINTS points (LAS or LAZ)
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

int Decode(const char* in, const char* out) {
  barelas::Reader reader(in, false);
  if (!reader.IsOpen()) return 1;
  barelas::Arrays arrays;
  if (!arrays.Allocate(reader.PointCount(), std::malloc, std::free) ||
      !reader.DecodeInto(0, reader.PointCount(), arrays))
    return 1;
  if (out && !barelas::WriteFile(out, EndsWith(out, ".laz"), reader.Header(), arrays)) return 1;
  std::printf("%llu points\n", static_cast<unsigned long long>(arrays.count));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  if (action == "decode" && argc == 3) return Decode(argv[2], nullptr);
  if (action == "copy" && argc == 4) return Decode(argv[2], argv[3]);
  if (action == "make" && argc == 4)
    return barelas::WriteSurveyFile(argv[2], EndsWith(argv[2], ".laz"),
                                    static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)))
               ? 0
               : 1;
  std::fprintf(stderr, "usage: bench_bare_las decode IN | copy IN OUT | make OUT POINTS\n");
  return 2;
}

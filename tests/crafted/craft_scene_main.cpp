// craft-scene: writes a crafted scene file (deep chain, wide parent or many container entries), for
// the fuzzer's corpus and for trying the host application on large structures by hand.
#include <iostream>
#include <string>

#include "crafted_scene.h"

int main(int argc, char** argv) {
  craftedscene::Shape shape{};
  if (argc != 4 || !craftedscene::ParseShape(argv[1], &shape)) {
    std::cerr << "usage: craft-scene deep|wide|entries COUNT PATH\n";
    return 2;
  }
  Bool error = false;
  const Int32 count = String(argv[2]).ToInt32(&error);
  if (error || count < 0) {
    std::cerr << "craft-scene: COUNT must be a whole number of at least 0\n";
    return 2;
  }
  if (!craftedscene::Write(argv[3], shape, count)) {
    std::cerr << "craft-scene: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}

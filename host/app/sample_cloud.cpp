#include "sample_cloud.h"

#include <cmath>
#include <fstream>

namespace {

constexpr int kSide = 180;        // points along each side
constexpr double kSpacing = 2.0;  // between neighbours
constexpr double kWaterLevel = 0.0;

double Height(double x, double y) {
  return 22.0 * std::sin(x / 37.0) * std::cos(y / 29.0) + 12.0 * std::sin((x + y) / 23.0) +
         30.0 * std::exp(-((x - 60) * (x - 60) + (y - 40) * (y - 40)) / 1800.0);
}

struct Rgb {
  int r, g, b;
};

// Water, beach, meadow, rock and snow by height.
Rgb ColourAt(double z) {
  if (z < kWaterLevel) return {40, 90, 170};
  if (z < 3.0) return {200, 185, 130};
  if (z < 22.0) return {70 + static_cast<int>(z * 2), 140 - static_cast<int>(z), 60};
  if (z < 36.0) return {130, 115, 100};
  return {240, 240, 245};
}

}  // namespace

bool WriteSampleCloud(const std::string& path) {
  std::ofstream file(path);
  if (!file) return false;
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      const double x = (column - kSide / 2) * kSpacing;
      const double y = (row - kSide / 2) * kSpacing;
      // Water is a little wavy: the drawing hides what lies exactly at the bottom of its height range.
      const double waves = kWaterLevel - 1.0 + 0.5 * std::sin(x / 7.0) * std::cos(y / 9.0);
      const double z = std::max(Height(x, y), waves);
      const Rgb colour = ColourAt(Height(x, y));
      file << x << ' ' << y << ' ' << z << ' ' << colour.r << ' ' << colour.g << ' ' << colour.b << '\n';
    }
  }
  return static_cast<bool>(file.flush());
}

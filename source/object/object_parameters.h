// Parameter ids of the point-cloud object (its description "Oquellmark") and the defaults that Init
// writes. Every other part of the plug-in reads the object's settings through these ids.
#pragma once

#include <array>
#include <numbers>
#include <span>
#include <variant>

#include "c4d.h"

// The point-cloud object's plug-in id, the type of its nodes.
inline constexpr Int32 kSparvoObjectId = 1039909;

namespace objparam {

// ---- data, loading and export ----
inline constexpr Int32 kDataKey = 1039909;  // mirror of the object's data key; also the object type
inline constexpr Int32 kRangeLow = 9999;    // lower fraction of the visible point range
inline constexpr Int32 kRangeHigh = 1000;   // upper fraction of the visible point range
inline constexpr Int32 kCloudSize = 1009;
inline constexpr Int32 kExportFormat = 1023;  // see ExportFormat
inline constexpr Int32 kRefreshRanges = 1072;
inline constexpr Int32 kDecimation = 1100;
inline constexpr Int32 kMaxPointsMillions = 1181;
inline constexpr Int32 kLoadEveryNth = 1182;
inline constexpr Int32 kMergeClasses = 1185;
inline constexpr Int32 kColorMode = 1201;
inline constexpr Int32 kTotalPointsText = 1301;
inline constexpr Int32 kShownPointsText = 1302;
inline constexpr Int32 kLayerCountText = 1303;
inline constexpr Int32 kGeoCodeInfoText = 1305;
inline constexpr Int32 kGeoCode = 1601;
// Geographic extent texts derived from the geo code (degrees, and the width in metres).
inline constexpr Int32 kGeoNorthText = 1603;
inline constexpr Int32 kGeoSouthText = 1604;
inline constexpr Int32 kGeoWestText = 1605;
inline constexpr Int32 kGeoEastText = 1606;
inline constexpr Int32 kGeoCentreText = 1607;
inline constexpr Int32 kGeoWidthText = 1608;
// Kept for the saved scenes that hold them; nothing reads them.
inline constexpr Int32 kUnused1001 = 1001;
inline constexpr Int32 kUnused1011 = 1011;
inline constexpr Int32 kUnused1551 = 1551;
inline constexpr Int32 kUnused1205 = 1205;

// ---- viewport drawing and per-point effects ----
inline constexpr Int32 kPointSize = 1006;
inline constexpr Int32 kOutputMode = 1007;  // see OutputMode
inline constexpr Int32 kSplineGap = 1010;
inline constexpr Int32 kHeightRangeLow = 1073;
inline constexpr Int32 kHeightClipLow = 1074;
inline constexpr Int32 kHeightRangeHigh = 1075;
inline constexpr Int32 kHeightClipHigh = 1076;
inline constexpr Int32 kClipRadius = 1077;
inline constexpr Int32 kClipRadiusFactor = 1078;
inline constexpr Int32 kGreyClipLow = 1079;
inline constexpr Int32 kGreyClipHigh = 1080;
inline constexpr Int32 kMinPointSize = 1081;
inline constexpr Int32 kMaxPointSize = 1082;
inline constexpr Int32 kQuantizeAxis = 1091;
inline constexpr Int32 kQuantizeSize = 1092;
inline constexpr Int32 kQuantizeStrength = 1093;
inline constexpr Int32 kGradientReversed = 1202;
inline constexpr Int32 kContrast = 1203;
inline constexpr Int32 kBrightness = 1204;
inline constexpr Int32 kGamma = 1207;
inline constexpr Int32 kGradient = 1208;
inline constexpr Int32 kSizeMode = 1261;
inline constexpr Int32 kInvertSizeWeight = 1262;
inline constexpr Int32 kUniformMatrix = 1277;
inline constexpr Int32 kFalloffCentre = 1501;
inline constexpr Int32 kFalloffRotation = 1502;
inline constexpr Int32 kFalloffRadius = 1504;
inline constexpr Int32 kFalloffAction = 1505;
inline constexpr Int32 kFalloffRadiusOff = 1506;
inline constexpr Int32 kFalloffFunction = 1507;
inline constexpr Int32 kTimeFactor = 1801;
inline constexpr Int32 kNoiseScaleVector = 1803;
inline constexpr Int32 kNoiseType = 1804;
inline constexpr Int32 kNoiseScale = 1805;
inline constexpr Int32 kDisplayCurve = 1164;  // shown in the description only
inline constexpr Int32 kParticleGroupLink = 1005;

// ---- final render ----
inline constexpr Int32 kRenderAllPoints = 1141;
inline constexpr Int32 kSplatSetting1144 = 1144;
inline constexpr Int32 kKeepSplats = 1145;
inline constexpr Int32 kSplatWorldSize = 1146;  // 0: splats of a fixed pixel size
inline constexpr Int32 kSplatDistanceRamp = 1147;
inline constexpr Int32 kSplatSoftDistance = 1148;
inline constexpr Int32 kSplatOcclusion = 1149;
inline constexpr Int32 kSplatShading = 1150;
inline constexpr Int32 kSplatOutline = 1151;
inline constexpr Int32 kSplatCorners = 1161;
inline constexpr Int32 kSplatStartAngle = 1162;
inline constexpr Int32 kSplatSetting1221 = 1221;
inline constexpr Int32 kSplatEdge = 1222;
inline constexpr Int32 kSplatFade = 1223;

// ---- scanner ----
inline constexpr Int32 kReceiveScans = 1004;
inline constexpr Int32 kScanFlag = 1021;
inline constexpr Int32 kScannerMode = 1024;  // see ScannerMode
inline constexpr Int32 kScanHorizontalStart = 1025;
inline constexpr Int32 kScanHorizontalEnd = 1026;
inline constexpr Int32 kScanVerticalStart = 1027;
inline constexpr Int32 kScanVerticalEnd = 1028;
inline constexpr Int32 kScanRange = 1029;
inline constexpr Int32 kScanMaxHitsPerRay = 1030;
inline constexpr Int32 kScanRayOrder = 1031;
inline constexpr Int32 kScannerVector = 1032;
inline constexpr Int32 kScanPatternSize = 1033;
inline constexpr Int32 kScanHitColour = 1034;
inline constexpr Int32 kScanFacesHit = 1035;
inline constexpr Int32 kScannerPlacement = 1036;
inline constexpr Int32 kScanPreviewDensity = 1037;
inline constexpr Int32 kScanStepsPerDegree = 1038;
inline constexpr Int32 kScannerInfoText = 1039;
inline constexpr Int32 kScanJitter = 1041;

// ---- clip frame and classes ----
inline constexpr Int32 kClipFrameOrigin = 1271;
inline constexpr Int32 kClipFrameAxis1 = 1272;
inline constexpr Int32 kClipFrameAxis2 = 1273;
inline constexpr Int32 kPickClipFrameOrigin = 1274;  // bitmap buttons that arm the pick of 1271-1273
inline constexpr Int32 kPickClipFrameAxis1 = 1275;
inline constexpr Int32 kPickClipFrameAxis2 = 1276;
inline constexpr Int32 kClipOutputs = 1278;
inline constexpr Int32 kClipFrameOff = 1279;
inline constexpr Int32 kClassCount = 32;
inline constexpr Int32 kClassShownFirst = 5001;   // class i shown: kClassShownFirst + i
inline constexpr Int32 kClassColourFirst = 5100;  // colour of class i: kClassColourFirst + i

// ---- buttons ----
inline constexpr Int32 kLoadFile = 1003;
inline constexpr Int32 kLoadFolder = 1600;
inline constexpr Int32 kExport = 1022;
inline constexpr Int32 kScan = 1040;
inline constexpr Int32 kRecord = 1060;

}  // namespace objparam

enum class OutputMode : Int32 {
  kSplats = 0,
  kPointObject = 1,
  kHair = 3,
  kHostParticles = 4,
  kExternalParticles = 5,
  kSpline = 6,
  kMultiInstance = 7,
};

enum class ExportFormat : Int32 { kLas = 0, kLaz = 2, kAscii = 10 };

enum class ScannerMode : Int32 {
  kRecordHits = 1060,
  kRayPattern1 = 1061,
  kRayPattern2 = 1062,
  kRayPattern3 = 1063,
  kRayPattern4 = 1064,
  kRayPattern5 = 1065,
};

// One default value of the object, with the parameter type it is stored as.
struct ParameterDefault {
  Int32 id;
  std::variant<Int32, Float, Bool, Vector, Matrix, const char*> value;
};

// Every plain default; the gradient, the curve and the class entries are made in code.
inline constexpr std::array kParameterDefaults = std::to_array<ParameterDefault>({
    // data, loading and export
    {objparam::kRangeLow, 0.0},
    {objparam::kRangeHigh, 1.0},
    {objparam::kCloudSize, 200.0},
    {objparam::kExportFormat, Int32{2}},
    {objparam::kRefreshRanges, true},
    {objparam::kDecimation, Int32{0}},
    {objparam::kMaxPointsMillions, Int32{100}},
    {objparam::kLoadEveryNth, Int32{1}},
    {objparam::kMergeClasses, true},
    {objparam::kColorMode, Int32{0}},
    {objparam::kUnused1001, 0.0},
    {objparam::kUnused1011, Int32{0}},
    {objparam::kUnused1551, Int32{0}},
    // viewport drawing and per-point effects
    {objparam::kPointSize, 1.0},
    {objparam::kOutputMode, Int32{0}},
    {objparam::kSplineGap, 10.0},
    {objparam::kHeightRangeLow, 0.0},
    {objparam::kHeightClipLow, 0.0},
    {objparam::kHeightRangeHigh, 0.0},
    {objparam::kHeightClipHigh, 1.0},
    {objparam::kClipRadius, 0.0},
    {objparam::kClipRadiusFactor, 1.0},
    {objparam::kGreyClipLow, 0.0},
    {objparam::kGreyClipHigh, 0.0},
    {objparam::kMinPointSize, 0.0},
    {objparam::kMaxPointSize, 20.0},
    {objparam::kQuantizeAxis, Int32{1}},
    {objparam::kQuantizeSize, 0.0},
    {objparam::kQuantizeStrength, 1.0},
    {objparam::kGradientReversed, false},
    {objparam::kContrast, 0.0},
    {objparam::kBrightness, 0.0},
    {objparam::kUnused1205, Vector(1, 1, 1)},
    {objparam::kGamma, 1.0},
    {objparam::kSizeMode, Int32{0}},
    {objparam::kInvertSizeWeight, false},
    {objparam::kUniformMatrix, Matrix()},
    {objparam::kFalloffCentre, Vector(0, 0, 0)},
    {objparam::kFalloffRotation, Vector(0, 0, 0)},
    {objparam::kFalloffRadius, 1000.0},
    {objparam::kFalloffAction, 0.0},
    {objparam::kFalloffRadiusOff, Int32{0}},
    {objparam::kFalloffFunction, 1.0},
    {objparam::kTimeFactor, 1.0},
    {objparam::kNoiseScaleVector, Vector(1, 1, 1)},
    {objparam::kNoiseType, Int32{0}},
    {objparam::kNoiseScale, 1.0},
    // final render
    {objparam::kRenderAllPoints, false},
    {objparam::kSplatSetting1144, Int32{0}},
    {objparam::kSplatWorldSize, Int32{0}},
    {objparam::kSplatDistanceRamp, 0.0},
    {objparam::kSplatSoftDistance, 1.0},
    {objparam::kSplatOcclusion, true},
    {objparam::kSplatShading, Int32{0}},
    {objparam::kSplatOutline, 0.0},
    {objparam::kSplatCorners, Int32{0}},
    {objparam::kSplatStartAngle, 0.0},
    {objparam::kSplatSetting1221, Int32{0}},
    {objparam::kSplatEdge, 0.75},
    {objparam::kSplatFade, 0.05},
    // scanner
    {objparam::kReceiveScans, Int32{0}},
    {objparam::kScannerMode, Int32{1060}},
    {objparam::kScanHorizontalStart, 0.0},
    {objparam::kScanHorizontalEnd, 2.0 * std::numbers::pi},
    {objparam::kScanVerticalStart, -0.5 * std::numbers::pi},
    {objparam::kScanVerticalEnd, 0.5 * std::numbers::pi},
    {objparam::kScanRange, 10000.0},
    {objparam::kScanMaxHitsPerRay, Int32{16}},
    {objparam::kScanRayOrder, Int32{0}},
    {objparam::kScannerVector, Vector(0, 0, 0)},
    {objparam::kScanPatternSize, 200.0},
    {objparam::kScanHitColour, Int32{0}},
    {objparam::kScannerPlacement, Matrix()},
    {objparam::kScanPreviewDensity, Int32{3}},
    {objparam::kScanStepsPerDegree, 1.0},
    {objparam::kScannerInfoText, ""},
    {objparam::kScanJitter, 0.0},
    // clip frame
    {objparam::kClipFrameOrigin, Vector(0, 0, 0)},
    {objparam::kClipFrameAxis1, Vector(0, 1, 0)},
    {objparam::kClipFrameAxis2, Vector(-1, 0, 0)},
    {objparam::kClipOutputs, false},
    {objparam::kClipFrameOff, true},
});

// Writes every default of the table, the default gradient, curve and class entries into the
// object's container. Without host memory for the gradient (or the curve) that entry stays unset.
void WriteParameterDefaults(BaseContainer& data);

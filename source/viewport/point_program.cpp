/*
 * Generates the point program's source text: the Quantize helper, the vertex program's main lines
 * with the host's uniform identifiers spliced in, and the single fragment line, then feeds them to
 * the program factory. The vertex lines hide a vertex by setting gl_PointSize to zero and
 * returning early. A vertex that survives gets its colour in ocolor, its position through
 * transmatrix and its size. The identifiers come from the string table, so BindPointUniforms must
 * have filled it before PointProgramLines runs.
 */
#include "viewport/point_program.h"

namespace {

const String kTab = "\t";

}  // namespace

// Quantize splits a into bins of width b and returns the moved value, plus the offset from the bin
// centre divided by b. With strength 0 a value snaps to its bin centre, and with strength 1 it
// stays where it is. For a=2.3 and b=1: y=2 and delta=-0.2, so strength 0 gives 2.5, strength 1
// gives 2.3, and the second component is -0.2.
String QuantizeFunctionText() {
  return String("vec2 Quantize(in float a, in float b, in float strength)") + "{" + "float x = a/b;" +
         "float y = int(x);" + "float delta = ((x-y)-0.5);" +
         "return vec2(((y+(delta*strength))*b)+(b*0.5),delta/b);" + "}";
}

std::vector<String> PointProgramLines(const manage_gl_strings& names) {
  // Looks up the identifier the host returned for a uniform when BindPointUniforms declared it.
  const auto u = [&names](PointUniform uniform) { return names.GetGLString(uniform); };
  // Vertices whose gl_VertexID is below this value are hidden, which cuts off the lower end of the
  // visible range.
  const String indexMin = u(PointUniform::kIndexMin);
  // Points whose y lies outside the band from this value to maxHeight are hidden. height_wgt is 1
  // at the bottom of the band and 0 at the top.
  const String minHeight = u(PointUniform::kClipMinHeight);
  const String maxHeight = u(PointUniform::kClipMaxHeight);
  // A size above zero turns snapping on. Quantize types 0 to 2 snap x, y or z; type 3 snaps the
  // distance from the falloff centre along the direction to the point.
  const String quantizeSize = u(PointUniform::kQuantizeSize);
  const String falloff = u(PointUniform::kFalloffPos);
  // Points farther than this from the falloff centre are hidden, while the camera distance is only
  // capped at it. Both weights are then flipped, so 1 means near.
  const String clipRad = u(PointUniform::kClipRad);
  // Holds four floats per class: a shown flag, then red, green and blue. The table is used only
  // when level_max exceeds level_min, and a class whose flag is zero is hidden.
  const String levels = u(PointUniform::kLevelColors);
  // Modes 1 to 8 choose the value fed to the gradient: a channel, the grey average, or one of the
  // weights. Any other mode leaves the point's own or class colour unchanged.
  const String colourMode = u(PointUniform::kVcolorMode);
  // Indexed by value*256 clamped to 255, then mixed with the next entry. For example, 0.5 gives
  // entry 128 blended by 0 with entry 129, and 1.0 gives entry 255, whose neighbour index is
  // clamped to itself.
  const String gradient = u(PointUniform::kGradentArrayColors);
  // Contrast, brightness and gamma are each applied only when their value is not exactly 1.0.
  const String contrast = u(PointUniform::kVcolorContrast);
  const String brightness = u(PointUniform::kVcolorBrightness);
  const String gamma = u(PointUniform::kVcolorGamma);
  // When the two grey bounds differ, a point with any channel inside them after clamping is
  // hidden.
  const String greyMin = u(PointUniform::kClipGreyMin);
  const String greyMax = u(PointUniform::kClipGreyMax);
  const String tab3 = kTab + kTab + kTab;
  // Size mode picks a weight, with mode 0 and any unlisted mode keeping 1. The weight is capped at
  // 1, flipped when vsize_invert is set, and then scales point_size.
  return {
      // index window and height band
      "if (gl_VertexID<" + indexMin + ")" + kTab + kTab + kTab + kTab + "{gl_PointSize = 0;return;}",
      "vec3  p = iposition;",
      "if(p.y <" + minHeight + ") {gl_PointSize = 0;return;}",
      "if(p.y >" + maxHeight + ") {gl_PointSize = 0;return;}",
      // quantize
      "vec2  q = vec2(0,0);",
      "if (" + quantizeSize + ">0.0)",
      "{",
      "float q_size = " + quantizeSize + ";",
      "float q_strength = " + u(PointUniform::kQuantizeStrength) + ";",
      "switch (" + u(PointUniform::kQuantizeType) + ")",
      "{",
      "case 0 : q = Quantize(p.x,q_size,q_strength); p.x = q.x; break;",
      "case 1 : q = Quantize(p.y,q_size,q_strength); p.y = q.x; break;",
      "case 2 : q = Quantize(p.z,q_size,q_strength); p.z = q.x; break;",
      "case 3 : { vec3 v = p.xyz-" + falloff + ";",
      tab3 + "float dist = length(v);",
      tab3 + "q = Quantize(dist,q_size,q_strength);",
      tab3 + "p = " + falloff + "+(normalize(v)*q.x);",
      tab3 + "}break; ",
      "}",
      "}",
      // weights
      "float rad_wgt,col_val,height_wgt,size=" + u(PointUniform::kPointSize) + ";",
      "float center_dist = distance( p, " + falloff + " );",
      "float center_wgt = center_dist/" + clipRad + ";",
      "if (center_wgt > 1.0) {gl_PointSize = 0;return;}",
      "float camera_dist = distance( p, " + u(PointUniform::kCameraPos) + " );",
      "float camera_wgt = camera_dist/" + clipRad + ";",
      "if (camera_wgt > 1.0) camera_wgt=1.0;",
      "center_wgt = 1.0-center_wgt;",
      "camera_wgt = 1.0-camera_wgt;",
      "height_wgt = 1.0-(p.y-" + minHeight + ")/(" + maxHeight + "-" + minHeight + ");",
      "col_val = 1.0;",
      // colour and class colours; a class without a record in the table (outside 0 to 31) keeps
      // the point's own colour
      " vec4 col,col1;",
      " col.rgb = icolor.rgb;",
      " int level = int(icolor.a);",
      " col.a = 1.0;",
      " if (" + u(PointUniform::kLevelMax) + ">" + u(PointUniform::kLevelMin) + " && level>=0 && level<32)",
      " {",
      "  if (" + levels + "[(level*4)+0]!=0.0)",
      "  {",
      "   col.r = " + levels + "[(level*4)+1];",
      "   col.g = " + levels + "[(level*4)+2];",
      "   col.b = " + levels + "[(level*4)+3];",
      "  }",
      kTab + "else {gl_PointSize = 0;return;}",
      " }",
      // colour value by mode
      "switch (" + colourMode + ") {",
      "case 1: col_val = col.r;break;",
      "case 2: col_val = col.g;break;",
      "case 3: col_val = col.b;break;",
      "case 4: col_val = (col.r+col.g+col.b)*(1.0/3.0);" + kTab + "break;",
      "case 5: col_val = (col.r+col.g+col.b)*(1.0/3.0); break;",
      "case 6: col_val = height_wgt; break;",
      "case 7: col_val = center_wgt; break;",
      "case 8: col_val = camera_wgt;" + kTab + "break;",
      "}",
      // gradient; the neighbour of the last entry is that entry itself
      "switch (" + colourMode + ") {",
      "case 1:",
      "case 2:",
      "case 3:",
      "case 4:",
      "case 5:",
      "case 6:",
      "case 7:",
      "case 8:",
      "{",
      " col_val = clamp(col_val,0.0f,1.0f);",
      "float tscaled = clamp(col_val*256.0,0.0f,255.0f);",
      "float t0 = floor(tscaled);",
      "int  gi0 = int(t0)*3;",
      "vec3 col1;",
      "col.r = " + gradient + "[gi0+0]; ",
      "col.g = " + gradient + "[gi0+1]; ",
      "col.b = " + gradient + "[gi0+2]; ",
      "col1.r = " + gradient + "[min(gi0+3,765)]; ",
      "col1.g = " + gradient + "[min(gi0+4,766)]; ",
      "col1.b = " + gradient + "[min(gi0+5,767)]; ",
      "col.rgb = mix(col.rgb,col1,tscaled-t0);",
      "}",
      "}",
      // colour corrections and grey band
      "col.rgb = clamp(col.rgb,0.0,1.0);",
      "if (" + contrast + "!=1.0) col.rgb = clamp(((col.rgb - 0.5) * " + contrast + ") + 0.5,0.0,1.0);",
      "if (" + brightness + "!=1.0) col.rgb = col.rgb * " + brightness + ";",
      "if (" + gamma + "!=1.0) col.rgb = pow(col.rgb, vec3(" + gamma + "));",
      "if (" + greyMin + "!=" + greyMax + ") {",
      "col.rgb = clamp(col.rgb,0.0,1.0);",
      "if (col.r>= " + greyMin + " && col.r<= " + greyMax + ") {gl_PointSize = 0.0;return;}",
      "if (col.g>=" + greyMin + " && col.g<= " + greyMax + ") {gl_PointSize = 0.0;return;}",
      "if (col.b>= " + greyMin + " && col.b<= " + greyMax + ") {gl_PointSize = 0.0;return;}}",
      "ocolor = col;",
      // size
      "col_val = 1.0;",
      "switch (" + u(PointUniform::kVsizeMode) + ") {",
      "case 0: col_val = 1.0;  break;",
      "case 1: col_val = col.r;break;",
      "case 2: col_val = col.g;break;",
      "case 3: col_val = col.b;break;",
      "case 5: col_val = (col.r+col.g+col.b)*(1.0/3.0); break;",
      "case 6: col_val = height_wgt; break;",
      "case 7: col_val = center_wgt;" + kTab + "break;",
      "case 8: col_val = camera_wgt; break;",
      "}",
      "if (col_val>1.0) col_val = 1.0;",
      "if (" + u(PointUniform::kVsizeInvert) + ">0) col_val = 1.0-col_val;",
      "size=size*col_val;",
      "oposition = (transmatrix * vec4(p.xyz, 1.0));",
      "gl_PointSize = size;",
  };
}

// The Quantize function goes in before HeaderFinished so that it sits in the header ahead of the
// main vertex lines that call it.
void AddPointProgram(GlProgramFactory& factory, const manage_gl_strings& names) {
  factory.AddFunction(GlProgramType::VERTEX, QuantizeFunctionText());
  factory.HeaderFinished();
  for (const String& line : PointProgramLines(names))
    factory.AddLine(GlProgramType::VERTEX, line);
  // The fragment program only copies the colour through.
  factory.AddLine(GlProgramType::FRAGMENT, kPointFragmentLine);
}

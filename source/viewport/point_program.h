// The point program: the vertex program that hides, snaps, colours and sizes every vertex of the
// buckets, and the fragment program that passes the colour through. Its text refers to the uniforms
// by the identifiers the host gave them.
#pragma once

#include <vector>

#include "c4d.h"
#include "viewport/manage_gl_strings.h"

// The function Quantize(a, b, strength), one text.
String QuantizeFunctionText();
// The vertex program's main lines, in order, with the uniform identifiers of the table.
std::vector<String> PointProgramLines(const manage_gl_strings& names);
inline constexpr const char* kPointFragmentLine = "ocolor = icolor;";

// Hands the program to the factory: the function, the end of the header, the vertex lines and the
// fragment line.
void AddPointProgram(GlProgramFactory& factory, const manage_gl_strings& names);

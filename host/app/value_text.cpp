/*
 * Converts parameter values to and from command-line text. ValueText formats a GeData by its type;
 * ParseValueText reads text back as a given kind. When the kind is DA_NIL, GuessKind picks one
 * from the text itself. Matrices, containers and links can be written as text but not read back.
 */
#include "value_text.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

std::string Number(Float v) {
  return String::FloatToString(v, -1, -6).GetStdString();
}

// Three numbers joined by commas, such as "1,2.5,0", the same form ParseVector reads.
std::string VectorText(const Vector& v) {
  return Number(v.x) + "," + Number(v.y) + "," + Number(v.z);
}

// The whole text must be the number: "2,5" is no number (not 2).
bool ParseFloat(const std::string& text, Float* v) {
  // strtod skips leading spaces, and an empty text would count as fully read, so both are refused
  // here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  char* end = nullptr;
  *v = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool ParseVector(const std::string& text, Vector* v) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  // A trailing comma yields no empty last part: "1,2," splits into two parts and fails the count
  // of three.
  for (std::string part; std::getline(in, part, ',');)
    parts.push_back(part);
  return parts.size() == 3 && ParseFloat(parts[0], &v->x) && ParseFloat(parts[1], &v->y) &&
         ParseFloat(parts[2], &v->z);
}

bool ParseBool(const std::string& text, Bool* v) {
  if (text == "true" || text == "1") {
    *v = true;
  } else if (text == "false" || text == "0") {
    *v = false;
  } else {
    return false;
  }
  return true;
}

// The kind a text most likely means when the parameter has no value yet.
Int32 GuessKind(const std::string& text) {
  // Kinds are tried from the narrowest: "3" becomes DA_LONG, "3.5" DA_REAL, "1,2,3" DA_VECTOR,
  // "true" DA_BOOL, and anything else a string. "1" and "0" therefore become integers, never
  // Bools.
  Bool error = false;
  String(text).ToInt32(&error);
  if (!error) return DA_LONG;
  Float f = 0;
  Vector v;
  Bool b = false;
  if (ParseFloat(text, &f) && text.find(',') == std::string::npos) return DA_REAL;
  if (ParseVector(text, &v)) return DA_VECTOR;
  if (ParseBool(text, &b)) return DA_BOOL;
  return DA_STRING;
}

}  // namespace

std::string ValueText(const GeData& value) {
  switch (value.GetType()) {
    case DA_NIL:
      return "";
    case DA_LONG:
    case DA_LLONG:
      // Both integer widths are read through GetInt64.
      return std::to_string(value.GetInt64());
    case DA_REAL:
      return Number(value.GetFloat());
    case DA_BOOL:
      return value.GetBool() ? "true" : "false";
    case DA_VECTOR:
      return VectorText(value.GetVector());
    case DA_MATRIX: {
      const Matrix m = value.GetMatrix();
      // Written as the offset, then v1, v2 and v3, separated by semicolons.
      return VectorText(m.off) + ";" + VectorText(m.v1) + ";" + VectorText(m.v2) + ";" + VectorText(m.v3);
    }
    case DA_STRING:
    case DA_FILENAME:
      return value.GetString().GetStdString();
    case DA_CONTAINER:
      return "<container of " + std::to_string(value.GetContainer()->GetCount()) + " entries>";
    case DA_ALIASLINK:
      return value.GetLink() ? "<link to " + value.GetLink()->GetName().GetStdString() + ">" : "<empty link>";
    default:
      return "<data of kind " + std::to_string(value.GetType()) + ">";
  }
}

bool ParseValueText(const std::string& text, Int32 kind, GeData* value) {
  // Only a parameter without a value is guessed. A known kind is kept, so "1" sent to a Bool
  // parameter becomes true.
  if (kind == DA_NIL) kind = GuessKind(text);
  switch (kind) {
    case DA_LONG: {
      Bool error = false;
      const Int32 v = String(text).ToInt32(&error);
      if (error) return false;
      *value = GeData(v);
      return true;
    }
    case DA_REAL: {
      Float v = 0;
      if (!ParseFloat(text, &v)) return false;
      *value = GeData(v);
      return true;
    }
    case DA_BOOL: {
      Bool v = false;
      if (!ParseBool(text, &v)) return false;
      *value = GeData(v);
      return true;
    }
    case DA_VECTOR: {
      Vector v;
      if (!ParseVector(text, &v)) return false;
      *value = GeData(v);
      return true;
    }
    case DA_STRING:
      *value = GeData(String(text));
      return true;
    // Kinds with no case here are refused, and *value is left unchanged.
    default:
      return false;
  }
}

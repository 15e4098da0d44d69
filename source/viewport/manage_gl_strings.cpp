/*
 * Resets each entry of the uniform-name table to a default GlString, forward or in reverse.
 */
#include "viewport/manage_gl_strings.h"

void manage_gl_strings::InitGLStrings() {
  for (GlString& name : names_)
    name = GlString();
}

void manage_gl_strings::FreeGLStrings() {
  for (auto name = names_.rbegin(); name != names_.rend(); ++name)
    *name = GlString();
}

// The OpenGL 4.5 core API as the host's GL sources use it (functions from libOpenGL).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

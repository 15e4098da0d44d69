// The module's resources (description files and icon), loaded when the host asks for them.
#pragma once

#include "c4d.h"

extern GeResource g_resource;

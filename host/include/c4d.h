// The host SDK.
#pragma once

#include "c4d_customdata.h"
#include "c4d_description.h"
#include "c4d_gedata.h"
#include "c4d_gl.h"
#include "c4d_gui.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_misc.h"
#include "c4d_module.h"
#include "c4d_nodedata.h"
#include "c4d_nodes.h"
#include "c4d_plugins.h"
#include "c4d_resource.h"
#include "c4d_string.h"
#include "c4d_thread.h"
#include "c4d_types.h"

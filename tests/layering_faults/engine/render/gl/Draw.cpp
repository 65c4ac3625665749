// The GL backend reads the render data (allowed) but not physics.
#include "render/RenderList.h"
#include "physics/Physics.h"

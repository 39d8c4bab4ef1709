// Every shader node the host makes for the module, one family per header:
// the shared base (HostNode.h), constants (ConstantNodes.h), texture maps
// (TextureNodes.h), operators (OperatorNode.h), the surface shader
// (SurfaceNode.h) and the host's components (ComponentNodes.h).
#pragma once

#include "scene/ComponentNodes.h"
#include "scene/ConstantNodes.h"
#include "scene/HostNode.h"
#include "scene/OperatorNode.h"
#include "scene/SurfaceNode.h"
#include "scene/TextureNodes.h"

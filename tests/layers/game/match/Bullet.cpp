// Bullet outside the physics module: the layering check must refuse it.
#include <btBulletDynamicsCommon.h>

#include "engine/core/Scene.h"

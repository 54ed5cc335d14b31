// An include of a module above core: the layering check must refuse it.
#include "engine/physics/Rigidbody.h"

/*
 * Makes DragMover known to the shared type registry under its own name.
 */
#include "app/sandbox/SandboxTypes.h"

#include "app/sandbox/DragMover.h"
#include "engine/content/TypeBuilder.h"

namespace arena {

void RegisterSandboxTypes() {
  engine::TypeRegistry::Instance().Register<DragMover>("DragMover");
}

}  // namespace arena

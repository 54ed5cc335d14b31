/*
 * Exposes a canvas's sortOrder to content as its one described field.
 */
#include "engine/ui/Canvas.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("sortOrder", &Canvas::sortOrder);
}

}  // namespace engine

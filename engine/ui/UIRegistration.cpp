/*
 * Ties the interface component classes to the string names they are registered under; the strings
 * are independent of the class names, so renaming a class leaves its string as it was.
 */
#include "engine/ui/UIRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace engine {

void RegisterUIComponents(ComponentRegistry& registry) {
  registry.Register<Canvas>("Canvas");
  registry.Register<UIRect>("UIRect");
  registry.Register<UIImage>("UIImage");
  registry.Register<UIText>("UIText");
  registry.Register<UIButton>("UIButton");
}

}  // namespace engine

#include "services/ServiceComponents.h"

#include "services/ResolutionOptimizer.h"

namespace Services {

void RegisterServiceComponents(engine::ComponentRegistry& registry) {
  registry.Register<ResolutionOptimizer>("ResolutionOptimizer");
}

}  // namespace Services

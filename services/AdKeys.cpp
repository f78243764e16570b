/*
 * Keeps a process-wide, mutex-guarded list of named factories, from which Instantiate builds the
 * key provider, falling back to the base class whose keys are all null.
 */
#include "services/AdKeys.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace Vornel::HyperCasual {

namespace {

struct DerivedClass {
  std::string Name;
  AdKeys::Factory Make;
};

// In registration order: "the first derived class found" is the first registered.
std::vector<DerivedClass>& DerivedClasses() {
  // Built on first use, so registration from another file's static initializer finds it ready.
  static std::vector<DerivedClass> classes;
  return classes;
}

std::mutex& ClassesMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void AdKeys::RegisterDerivedClass(const std::string& name, Factory factory) {
  std::lock_guard lock(ClassesMutex());
  for (const DerivedClass& known : DerivedClasses()) {
    if (known.Name == name) return;
  }
  DerivedClasses().push_back({name, std::move(factory)});
}

void AdKeys::ClearDerivedClasses() {
  std::lock_guard lock(ClassesMutex());
  DerivedClasses().clear();
}

std::unique_ptr<AdKeys> AdKeys::Instantiate(const engine::Runtime& runtime) {
  // The factory is copied out and run after the lock is released, so one that itself registers a
  // class does not deadlock. If it returns null, later registrations are not tried.
  Factory make;
  {
    std::lock_guard lock(ClassesMutex());
    if (!DerivedClasses().empty()) make = DerivedClasses().front().Make;
  }
  if (make) {
    if (auto keys = make(runtime)) return keys;
  }
  engine::Log::Error("AdKeys の派生クラスが見当たりません。");
  return std::make_unique<AdKeys>();
}

}  // namespace Vornel::HyperCasual

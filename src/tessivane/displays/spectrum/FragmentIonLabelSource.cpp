#include "tessivane/displays/spectrum/FragmentIonLabelSource.h"

#include <map>
#include <string>

#include "stored/Sequence.h"

namespace tessivane {
namespace {

// By the URI of the sequence's ID, so that a sequence made later at the address of a deleted one
// never finds the pane of the deleted one.
std::map<std::string, FragmentIonLabelSource*, std::less<>>& sources() {
  static std::map<std::string, FragmentIonLabelSource*, std::less<>> registered;
  return registered;
}

std::string keyOf(const Sequence* sequence) { return sequence->objectID().uriRepresentation(); }

}  // namespace

FragmentIonLabelSource* FragmentIonLabelSource::ofSequence(const Sequence* sequence) {
  if (sequence == nullptr) return nullptr;
  auto found = sources().find(keyOf(sequence));
  return found != sources().end() ? found->second : nullptr;
}

std::string FragmentIonLabelSource::registerSource(const Sequence& sequence, FragmentIonLabelSource* source) {
  std::string key = keyOf(&sequence);
  if (source != nullptr) sources()[key] = source;
  return key;
}

void FragmentIonLabelSource::unregisterSource(std::string_view key, const FragmentIonLabelSource* from) {
  auto found = sources().find(key);
  if (found != sources().end() && found->second == from) sources().erase(found);
}

}  // namespace tessivane

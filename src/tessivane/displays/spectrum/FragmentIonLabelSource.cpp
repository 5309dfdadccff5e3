#include "tessivane/displays/spectrum/FragmentIonLabelSource.h"

#include <map>

namespace tessivane {
namespace {

std::map<const Sequence*, FragmentIonLabelSource*>& sources() {
  static std::map<const Sequence*, FragmentIonLabelSource*> registered;
  return registered;
}

}  // namespace

FragmentIonLabelSource* FragmentIonLabelSource::ofSequence(const Sequence* sequence) {
  auto found = sources().find(sequence);
  return found != sources().end() ? found->second : nullptr;
}

void FragmentIonLabelSource::registerSource(const Sequence* sequence, FragmentIonLabelSource* source) {
  if (sequence == nullptr || source == nullptr) return;
  sources()[sequence] = source;
}

void FragmentIonLabelSource::unregisterSource(const Sequence* sequence, const FragmentIonLabelSource* from) {
  auto found = sources().find(sequence);
  if (found != sources().end() && found->second == from) sources().erase(found);
}

}  // namespace tessivane

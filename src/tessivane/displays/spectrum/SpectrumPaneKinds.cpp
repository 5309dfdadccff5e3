/*
 * Tells the pane registry how spectrum panes are made and decoded. The factory reads the wanted
 * view type from the context, picks a nib by the exact class of the stored spectrum and builds the
 * manager with it; a null result means that this kind does not show the object.
 */
#include "tessivane/displays/spectrum/SpectrumPaneKinds.h"

#include <optional>
#include <string>
#include <typeinfo>

#include "platform/archive/ArchiveRegistry.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

std::optional<std::string> viewTypeOf(const Value::Dictionary& context) {
  auto found = context.find(std::string(PaneKindRegistry::viewTypeKey));
  // A missing entry and one that is not a string both count as no view type, which selects the
  // ordinary spectrum views below.
  if (found == context.end() || found->second.stringValue() == nullptr) return std::nullopt;
  return *found->second.stringValue();
}

// The nib of the spectrum pane for spectrum and view type; none when another display shows it.
std::optional<std::string_view> spectrumPaneNib(const SpectrumSingle& spectrum, const std::optional<std::string>& viewType) {
  // typeid compares the dynamic class exactly, so a subclass not named here gets no nib; a
  // dynamic_cast would let it pass as its base class.
  const std::type_info& type = typeid(spectrum);
  if (type == typeid(SpectrumSingle) || type == typeid(Spectrum))
    return viewType == "ParallelFrag_SpectrumView" ? std::nullopt : std::optional(Spectrum_DisplayManager::spectrumViewNib);
  if (type == typeid(ChromatogramSpectrum)) return Spectrum_DisplayManager::chromSpectrumViewNib;
  if (type == typeid(FragmentSpectrum))
    return viewType == "ParallelFrag_FragSpectrumView" ? std::nullopt : std::optional(Spectrum_DisplayManager::fragSpectrumViewNib);
  return std::nullopt;
}

PaneKind::Manager makeSpectrumPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                   const Value::Dictionary& context) {
  // An object that is no spectrum is declined here, before the class test needs a reference to it.
  auto* spectrum = dataObject.storedObject.as<SpectrumSingle>();
  if (spectrum == nullptr) return nullptr;
  const std::optional<std::string_view> nib = spectrumPaneNib(*spectrum, viewTypeOf(context));
  if (!nib) return nullptr;
  return makeManager<Spectrum_DisplayManager>(environment, std::string(*nib), spectrum);
}

}  // namespace

void registerSpectrumPaneKinds(PaneKindRegistry& registry) {
  // Axes are not panes, so they go into the archive registry, which lets a pane's archive name
  // them.
  Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
  addManagerKind<SpectrumGraph_DisplayManager>(registry, {});
  registerManagerKind<Spectrum_DisplayManager>(registry, {.factory = makeSpectrumPane});
}

}  // namespace tessivane

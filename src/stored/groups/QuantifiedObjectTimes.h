// QuantifiedObjectTimes - the time at which a quantified object's chromatogram normalisation
// applies (its retention time), and the chromatogram group whose norm time that is given in.
//
// While no other answer is installed, markers and marker fragments answer for their quantities
// (MarkerQuantityTimes), ions for theirs (IonQuantityTimes) and peptide identifications and
// peptides for theirs (PeptideQuantityTimes); other objects have no time, so that their
// normalisation factor stays 1.0.
// install() and installed() may be called from any thread; the answer is asked on the thread of
// the volume's context.
#pragma once

#include <optional>

namespace tessivane {

class ChromatogramGroup;
class IonVolume;
class ManagedObjectContext;

// A time; with a group it is that group's norm time, else the chromatogram's own time.
struct QuantifiedObjectTime {
  double time = 0;
  ChromatogramGroup* group = nullptr;
};
class QuantifiedObjectTimes {
public:
  virtual ~QuantifiedObjectTimes() = default;
  virtual std::optional<QuantifiedObjectTime> timeOfQuantifiedObject(const IonVolume& volume,
                                                                     ManagedObjectContext& context) const = 0;
  // The installed answer, else that of markers, ions and peptides (never null).
  static const QuantifiedObjectTimes* installed();
  // The installer keeps times alive while installed; nullptr returns to the default answer.
  static void install(const QuantifiedObjectTimes* times);
};

}  // namespace tessivane

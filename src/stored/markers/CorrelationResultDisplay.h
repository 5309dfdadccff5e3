// CorrelationResultDisplay - how the precursor determination shows the precursor list group it
// stored: in a view of the group in a data collection's viewer. The application installs the
// opener in its services; where none is installed (the import services, tests that do not look)
// nothing is opened.
//
// Thread-safe to install; open() runs the opener on the calling thread (the main thread).
#pragma once

#include <functional>

namespace tessivane {

class DataCollection;
class PrecursorListGroup;
class ProcessServices;

class CorrelationResultDisplay {
public:
  using Opener = std::function<void(PrecursorListGroup& group, DataCollection& collection)>;

  // Installs opener in services; nullptr removes it.
  static void setOpener(const ProcessServices& services, Opener opener);
  // Opens a view of group in collection with the opener installed in the services lent to the
  // group's store; false when none is.
  static bool open(PrecursorListGroup& group, DataCollection& collection);
};

}  // namespace tessivane

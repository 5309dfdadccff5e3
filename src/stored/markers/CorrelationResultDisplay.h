// CorrelationResultDisplay - how the precursor determination shows the precursor list group it
// stored: in a view of the group in a data collection's viewer. The application installs the
// opener; where none is installed (the services, tests that do not look) nothing is opened.
//
// Thread-safe to install; open() runs the opener on the calling thread (the main thread).
#pragma once

#include <functional>

namespace tessivane {

class DataCollection;
class PrecursorListGroup;

class CorrelationResultDisplay {
public:
  using Opener = std::function<void(PrecursorListGroup& group, DataCollection& collection)>;

  // Installs opener; nullptr removes it.
  static void setOpener(Opener opener);
  // Opens a view of group in collection; false when no opener is installed.
  static bool open(PrecursorListGroup& group, DataCollection& collection);
};

}  // namespace tessivane

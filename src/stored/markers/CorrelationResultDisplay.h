// CorrelationResultDisplay - how the precursor determination shows the precursor list group it
// stored: in a view of the group in a data collection's viewer. The application installs the
// opener in its services; where none is installed (the import services, tests that do not look)
// nothing is opened. Likewise the warning of a start refused before anything was queued: the
// application shows it on its own, modal to the application, where the report sink would queue it
// as a sheet of the main window; without a presenter the sink has it.
//
// Thread-safe to install; open() runs the opener on the calling thread (the main thread).
#pragma once

#include <functional>

namespace tessivane {

class DataCollection;
class ManagedObjectContext;
class PrecursorListGroup;
class ProcessServices;
class ReportSink;
struct Report;

class CorrelationResultDisplay {
public:
  using Opener = std::function<void(PrecursorListGroup& group, DataCollection& collection)>;

  // Installs opener in services; nullptr removes it.
  static void setOpener(const ProcessServices& services, Opener opener);
  // Opens a view of group in collection with the opener installed in the services lent to the
  // group's store; false when none is.
  static bool open(PrecursorListGroup& group, DataCollection& collection);

  using WarningPresenter = std::function<void(const Report& warning)>;
  // Installs presenter in services; nullptr removes it.
  static void setStartWarningPresenter(const ProcessServices& services, WarningPresenter presenter);
  // Shows warning with the presenter installed in the services lent to context's store, else
  // through sink.
  static void presentStartWarning(const ManagedObjectContext* context, const Report& warning, ReportSink& sink);
};

}  // namespace tessivane

// ProcessValueFormatters - the number formatters for x values (m/z, times) and intensities that the
// texts of stored objects use: the process delegate's, or the same defaults in a program without one.
#include "stored/runs/ProcessValueFormatters.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessReportSink.h"
#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Without an installed delegate the protocol's own defaults apply; this one answers nothing else.
class DefaultFormatterDelegate final : public ProcessDelegateProtocol {
public:
  ManagedObjectContext& managedObjectContext() override { fatalError("no process delegate is installed"); }
  ApplicationDataContainer* persistentDataContainer() override { return nullptr; }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer>) override {}
  DataLibrary* dataLibrary() override { return nullptr; }
  void setDataLibrary(std::shared_ptr<DataLibrary>) override {}
  ReportSink& reportSink() override { return processReportSink(); }
};

const ProcessDelegateProtocol& formatterDelegate() {
  if (const ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return *delegate;
  static const DefaultFormatterDelegate fallback;
  return fallback;
}

}  // namespace

NumberFormatter currentXValueFormatter() { return formatterDelegate().xValueFormatter(); }

NumberFormatter currentYValueFormatter() { return formatterDelegate().yValueFormatter(); }

}  // namespace tessivane

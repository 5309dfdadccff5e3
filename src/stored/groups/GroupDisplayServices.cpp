// GroupDisplayServices - what groups, alignments and normalisations ask of their panes.
#include "stored/groups/GroupDisplayServices.h"

#include <atomic>

namespace tessivane {
namespace {
std::atomic<GroupDisplayServices*> installedServices{nullptr};
}

GroupDisplayServices* GroupDisplayServices::installed() { return installedServices.load(); }
void GroupDisplayServices::install(GroupDisplayServices* services) { installedServices.store(services); }

}  // namespace tessivane

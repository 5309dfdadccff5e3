// RuvTxtRootNaming - what becomes of the root object of a ruvTxt document once it has been read: a
// group is listed among the library's stored objects (objectStoreMember), and the import reports the
// root under its name.
//
//   root's entity                        listed    name reported
//   DatabaseSearchResult                 -         databaseSearchResultName ("" when none)
//   IonGroup                             -         ionGroupName
//   NormIonGroup                         yes       ionGroupName
//   ProteinGroup, DatabaseSearchJoin,
//   MolecularMarkerGroup,
//   MarkerFragmentGroup,
//   MolecularReferenceGroup,
//   PrecursorListGroup                   yes       name
//   SpectrumSingle, Spectrum,
//   ChromatogramSpectrum                 -         spectrumName
//   FragmentSpectrum                     -         "Fragment Spectrum " + its short description, which
//                                                  also becomes its spectrumName
//   any other                            -         none
// A row applies only when the root is of the entity's class. A molecular marker group's stored
// counts are counted anew: a marker held by several sets comes back as several markers. Call on the
// thread of the root's context.
#pragma once

#include <optional>
#include <string>

namespace tessivane {

class ManagedObject;

// Marks root as its entity's row says and answers the name to report.
std::optional<std::string> markAndNameImportedRoot(ManagedObject& root);

}  // namespace tessivane

# Warnings GCC 12 gives at -O2 about code of libstdc++ inlined into a file of ours, where the
# library code is sound: each is turned off for the files it appears in, and only in GCC trees,
# so that every other file and every other compiler keeps the whole warning set. Included after
# every folder is added (a source's properties belong to the folder that builds it). A file named
# here compiles outside the batches of a GCC tree.

# tessivane_gcc_false_positive(<warning> <file>...)
function(tessivane_gcc_false_positive warning)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  foreach(file IN LISTS ARGN)
    set(source "${PROJECT_SOURCE_DIR}/${file}")
    get_filename_component(folder "${source}" DIRECTORY)
    set_property(SOURCE "${source}" DIRECTORY "${folder}" APPEND PROPERTY COMPILE_OPTIONS "-Wno-${warning}")
  endforeach()
endfunction()

# std::string's operator+ and append: the length the optimiser derives for the copy, on a path
# no string of the program takes, is wider than an object may be.
tessivane_gcc_false_positive(stringop-overflow
  tests/exchange/DatabaseSearchResultMascotXMLExportTest.cpp
  tests/exchange/MarkerExchangeTestSupport.cpp
  tests/exchange/PrecursorExchangeTestSupport.cpp
  tests/exchange/ProteinGroupExchangeTest.cpp
  tests/operations/correlation/FragmentCharacteristicsTest.cpp
  tests/platform/store/ContextChangesTest.cpp
  tests/platform/store/FetchRequestTest.cpp
  tests/stored/identifications/ContainerLinkActionsTest.cpp
  tests/stored/identifications/IdentificationDescriptionsTest.cpp
  tests/stored/markers/MarkerDescriptionsTest.cpp)

# The same string copies, seen as reaching past a short string's inline buffer that they never
# use for a longer string.
tessivane_gcc_false_positive(array-bounds
  tests/exchange/MolecularMarkerGroupExchangeTest.cpp
  tests/exchange/SpectrumExchangeTest.cpp
  tests/exchange/TagOffsetSearchTest.cpp
  tests/platform/store/ContextChangesTest.cpp
  tests/stored/spectra/SpectrumSingleDataFileTest.cpp
  tests/tessivane/displays/chromatogram/MapPaneTest.cpp)

# std::string::replace within one string, seen as an overlapping memcpy (GCC bug 105329).
tessivane_gcc_false_positive(restrict
  tests/tessivane/displays/tables/rules/TableFilterTestTest.cpp)

# Copies of a std::optional<std::string> (GCC bug 80635) and of a table of structs holding
# strings, whose members the optimiser takes for unset on a path where they were set.
tessivane_gcc_false_positive(maybe-uninitialized
  tests/operations/markers/SequenceToMarkerOperationTest.cpp
  tests/stored/runs/RunOperationRegistryTest.cpp
  tests/tessivane/displays/markers/rules/PrecursorTableRulesTest.cpp)

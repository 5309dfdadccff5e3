# Warnings GCC 12 gives at -O2 about code of libstdc++ inlined into a file of ours, where the
# library code is sound: each is turned off for the files it appears in, and only in GCC trees,
# so that every other file and every other compiler keeps the whole warning set. Included after
# every folder is added (a source's properties belong to the folder that builds it). A file named
# here compiles outside the batches of a GCC tree.

# tessivane_gcc_false_positives(WARNINGS <warning>... FILES <file>...)
function(tessivane_gcc_false_positives)
  cmake_parse_arguments(arg "" "" "WARNINGS;FILES" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  list(TRANSFORM arg_WARNINGS PREPEND "-Wno-")
  foreach(file IN LISTS arg_FILES)
    set(source "${PROJECT_SOURCE_DIR}/${file}")
    get_filename_component(folder "${source}" DIRECTORY)
    set_property(SOURCE "${source}" DIRECTORY "${folder}" APPEND PROPERTY COMPILE_OPTIONS ${arg_WARNINGS})
  endforeach()
endfunction()

# std::string's operator+, append and insert: on a path no string of the program takes, the
# optimiser derives a copy longer than an object may be, reaching past a short string's inline
# buffer, or overlapping itself (GCC bug 105329). Which of the three a file gets depends on what
# is inlined beside it.
tessivane_gcc_false_positives(
  WARNINGS stringop-overflow array-bounds restrict
  FILES
    bench/exchange/ExchangeBenchmark.cpp
    bench/exchange/MascotXMLExportBenchmark.cpp
    bench/operations/SequenceToMarkerBenchmark.cpp
    bench/tessivane/displays/TableTextBenchmark.cpp
    src/tessivane/displays/chromatogram/MapDisplayLabels.cpp
    src/tessivane/displays/sequence/Sequence_Display.cpp
    src/tessivane/displays/sequence/rules/TypedSequence.cpp
    tests/exchange/DatabaseSearchResultMascotXMLExportTest.cpp
    tests/exchange/MarkerExchangeTestSupport.cpp
    tests/exchange/MolecularMarkerGroupExchangeTest.cpp
    tests/exchange/PrecursorExchangeTestSupport.cpp
    tests/exchange/ProteinGroupExchangeTest.cpp
    tests/exchange/SpectrumExchangeTest.cpp
    tests/exchange/TagOffsetSearchTest.cpp
    tests/operations/correlation/FragmentCharacteristicsTest.cpp
    tests/platform/store/ContextChangesTest.cpp
    tests/platform/store/FetchRequestTest.cpp
    tests/stored/identifications/ContainerLinkActionsTest.cpp
    tests/stored/identifications/IdentificationDescriptionsTest.cpp
    tests/stored/markers/MarkerDescriptionsTest.cpp
    tests/stored/spectra/SpectrumSingleDataFileTest.cpp
    tests/tessivane/displays/chromatogram/MapPaneTest.cpp
    tests/tessivane/displays/tables/rules/TableFilterTestTest.cpp)

# Copies and moves of a std::optional holding a string or a vector (GCC bug 80635; the sorted
# spectrum samples of an import hold one), and of a table of structs holding strings, whose members
# the optimiser takes for unset on a path where they were set.
tessivane_gcc_false_positives(
  WARNINGS maybe-uninitialized
  FILES
    src/rawforge/SlicedFormatImportOperation.cpp
    tests/operations/markers/SequenceToMarkerOperationTest.cpp
    tests/stored/runs/RunOperationRegistryTest.cpp
    tests/tessivane/displays/markers/rules/PrecursorTableRulesTest.cpp)

# Precompiled headers for the targets that are not Qt's: the standard library headers and {fmt}
# that nearly every file includes, parsed once for the build rather than once per batch. Without
# them a batch of the sanitizer tree spends about a third of its parsing on these headers. Test
# executables and the libraries they share add GoogleTest.
#
# tessivane_precompile_remaining_targets() runs after every folder is added: each library and
# executable without a precompiled header of its own reuses one of these. Left out are the targets
# that build on Qt (those with GUI code have the Qt header), the rules/ libraries and their tests (their guard header must come
# first), and the benchmarks' sources of the sanitizer trees (compiled with other flags).

set(TESSIVANE_STANDARD_PRECOMPILED_HEADERS
  <algorithm>
  <array>
  <atomic>
  <chrono>
  <cmath>
  <cstddef>
  <cstdint>
  <cstring>
  <expected>
  <filesystem>
  <functional>
  <limits>
  <map>
  <memory>
  <mutex>
  <optional>
  <set>
  <span>
  <string>
  <string_view>
  <unordered_map>
  <unordered_set>
  <utility>
  <variant>
  <vector>
  <fmt/format.h>
)

add_library(tessivane_standard_precompiled_headers OBJECT "${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp")
target_link_libraries(tessivane_standard_precompiled_headers PRIVATE fmt::fmt tessivane_warnings)
target_precompile_headers(tessivane_standard_precompiled_headers PRIVATE ${TESSIVANE_STANDARD_PRECOMPILED_HEADERS})
tessivane_cache_precompiled_compilations(tessivane_standard_precompiled_headers)

add_library(tessivane_test_precompiled_headers OBJECT "${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp")
target_link_libraries(tessivane_test_precompiled_headers PRIVATE fmt::fmt GTest::gtest tessivane_warnings)
target_precompile_headers(tessivane_test_precompiled_headers PRIVATE
                          ${TESSIVANE_STANDARD_PRECOMPILED_HEADERS} <gtest/gtest.h>)
# A precompiled header carries GCC's --param settings into the files that use it: this one, used
# only by test code, takes the tests' options; the standard and Qt ones, used by the modules, must not.
target_compile_options(tessivane_test_precompiled_headers PRIVATE ${tessivane_test_compile_options})
tessivane_cache_precompiled_compilations(tessivane_test_precompiled_headers)

# The targets defined in folder and the folders below it.
function(tessivane_targets_below folder out)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    tessivane_targets_below("${subfolder}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links Qt, directly or through the libraries it links: Qt makes its code
# position independent, which a precompiled header must match.
function(tessivane_links_qt target out)
  set(found FALSE)
  set(pending ${target})
  set(seen "")
  while(pending AND NOT found)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    set(libraries "")
    if(NOT imported)
      get_target_property(libraries ${current} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS libraries interface)
      if(library MATCHES "Qt6::")
        set(found TRUE)
      elseif(library MATCHES "^[A-Za-z0-9_:.-]+$" AND NOT library MATCHES "-NOTFOUND$")
        # A property a target lacks reads as <name>-NOTFOUND: queued, it would end the walk
        # early (a list ending so reads as false), and the target's Qt would go unseen.
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether target compiles C++ with the flags the precompiled headers were made with (shared
# libraries, as the ThreadSanitizer tree makes its modules, are position independent).
function(tessivane_takes_standard_precompiled_headers target out)
  set(takes FALSE)
  get_target_property(type ${target} TYPE)
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(sources ${target} SOURCES)
  if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" AND NOT own AND NOT reused
     AND NOT "${options}" MATCHES "QtFreeGuard|-fno-sanitize=all" AND "${sources}" MATCHES "\\.cpp")
    tessivane_links_qt(${target} links_qt)
    if(NOT links_qt)
      set(takes TRUE)
    endif()
  endif()
  set(${out} ${takes} PARENT_SCOPE)
endfunction()

function(tessivane_precompile_remaining_targets)
  tessivane_targets_below("${PROJECT_SOURCE_DIR}" targets)
  list(REMOVE_ITEM targets tessivane_standard_precompiled_headers tessivane_test_precompiled_headers)
  foreach(target IN LISTS targets)
    tessivane_takes_standard_precompiled_headers(${target} takes)
    if(NOT takes)
      continue()
    endif()
    # GoogleTest's header is valid only with GoogleTest's definitions: programs the tests start
    # take the standard header.
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if("${libraries}" MATCHES "GTest::|tessivane_test_main|tessivane_test_support_")
      target_precompile_headers(${target} REUSE_FROM tessivane_test_precompiled_headers)
    else()
      target_precompile_headers(${target} REUSE_FROM tessivane_standard_precompiled_headers)
    endif()
    tessivane_cache_precompiled_compilations(${target})
  endforeach()
endfunction()

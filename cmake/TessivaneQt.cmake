# Qt for the application's GUI modules, and the helpers those modules and their tests use.
#
# A GUI module is a Qt library (tessivane_qt_module) beside a Qt-free library of its rules/ folder
# (tessivane_rules_module), which holds the arithmetic the module's windows and panes follow and
# is tested without a display. Every Qt target compiles with one shared precompiled header of the
# Qt headers most files use.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus PrintSupport Test)

set(TESSIVANE_QT_FREE_GUARD "${CMAKE_CURRENT_LIST_DIR}/QtFreeGuard.h")

# moc reads a target's own headers only, so it need not wait for the libraries the target links.
# Left waiting (CMake's default), each GUI module compiled only after the one below it was built,
# a chain of six modules that held a many-core build for minutes.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# The headers nearly every GUI file includes, parsed once for the whole build instead of once per
# file.
set(TESSIVANE_QT_PRECOMPILED_HEADERS
  <algorithm>
  <functional>
  <memory>
  <optional>
  <string>
  <vector>
  <QtCore/QObject>
  <QtCore/QPointer>
  <QtCore/QString>
  <QtCore/QTimer>
  <QtCore/QVariant>
  <QtGui/QColor>
  <QtGui/QFont>
  <QtGui/QPainter>
  <QtGui/QPalette>
  <QtWidgets/QApplication>
  <QtWidgets/QDialog>
  <QtWidgets/QLabel>
  <QtWidgets/QMainWindow>
  <QtWidgets/QWidget>
)

# ccache caches compilations with a precompiled header only when told to accept the header's
# macros and time stamps.
function(tessivane_cache_precompiled_compilations target)
  if(TESSIVANE_CCACHE)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${TESSIVANE_CCACHE}")
  endif()
endfunction()

# One precompiled header of the Qt headers serves every Qt target: a target of its own builds it
# once, and the others reuse it (their Qt definitions beyond Widgets, such as QT_DBUS_LIB, appear
# in none of its headers). A header per target would cost more than it saves, since the GUI
# modules have few files each.
add_library(tessivane_qt_precompiled_headers OBJECT "${CMAKE_CURRENT_LIST_DIR}/QtPrecompiledHeaders.cpp")
target_link_libraries(tessivane_qt_precompiled_headers PRIVATE Qt6::Widgets tessivane_warnings)
target_precompile_headers(tessivane_qt_precompiled_headers PRIVATE ${TESSIVANE_QT_PRECOMPILED_HEADERS})
tessivane_cache_precompiled_compilations(tessivane_qt_precompiled_headers)

# Compiles target with the Qt precompiled header.
function(tessivane_use_qt_precompiled_headers target)
  target_precompile_headers(${target} REUSE_FROM tessivane_qt_precompiled_headers)
  tessivane_cache_precompiled_compilations(${target})
endfunction()

# Whether a header beside one of the sources declares a class for moc (Q_OBJECT or Q_GADGET).
# Read when CMake configures: a header that gains its first such class needs the folder's
# CMakeLists.txt touched (or a fresh configure) before it links.
function(tessivane_sources_need_moc out)
  set(need_moc FALSE)
  foreach(source IN LISTS ARGN)
    get_filename_component(header "${source}" ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${header}")
    if(EXISTS "${header}")
      file(STRINGS "${header}" declarations REGEX "^[ \t]*Q_(OBJECT|GADGET)")
      if(declarations)
        set(need_moc TRUE)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${need_moc} PARENT_SCOPE)
endfunction()

# tessivane_qt_module(<name> SOURCES <files...> [DEPENDS <targets...>])
# A module of the application's GUI: tessivane_<name> with Qt Widgets, moc for the classes that
# declare Q_OBJECT, and the Qt precompiled header. Only a module with such a class runs moc: for
# the others it compiled an empty file with the precompiled header, some seconds of CPU each.
function(tessivane_qt_module name)
  tessivane_module(${name} ${ARGN})
  target_link_libraries(tessivane_${name} PUBLIC Qt6::Widgets)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  tessivane_sources_need_moc(need_moc ${arg_SOURCES})
  if(need_moc)
    set_target_properties(tessivane_${name} PROPERTIES AUTOMOC ON)
  endif()
  tessivane_use_qt_precompiled_headers(tessivane_${name})
endfunction()

# tessivane_rules_module(<name> SOURCES <files...> [DEPENDS <targets...>])
# The rules/ library of a GUI module: plain C++ in which any Qt header fails to compile.
function(tessivane_rules_module name)
  tessivane_module(${name} ${ARGN})
  tessivane_forbid_qt(tessivane_${name})
endfunction()

# Makes every Qt header an error in the sources of target (a rules/ library or its tests).
function(tessivane_forbid_qt target)
  target_compile_options(${target} PRIVATE -include "${TESSIVANE_QT_FREE_GUARD}")
endfunction()

# How many xvfb cases may run at once. One chain of them all was the longest path of a parallel
# run on 8 cores (about 230 s of the 233 s the tests took).
set(TESSIVANE_XVFB_CHAINS 3 CACHE STRING "How many tests on a real X server run at once")

# The GoogleTest suites a test source defines, read from its TEST, TEST_F and TEST_P lines.
function(tessivane_test_suites_of out source)
  get_filename_component(path "${source}" ABSOLUTE)
  file(STRINGS "${path}" lines REGEX "^(TEST|TEST_F|TEST_P)\\([A-Za-z0-9_]+,")
  set(suites "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
    list(APPEND suites "${suite}")
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# Compiles into executable the list of its suites that run only on a real X server, once: every
# suite of an executable of its own, else those its folder's xvfb sources added
# (support/ScreenSuites.h), so that the executable run anywhere else leaves them out.
function(tessivane_list_screen_suites executable)
  get_property(listed TARGET ${executable} PROPERTY TESSIVANE_SCREEN_SUITES_LISTED)
  if(listed)
    return()
  endif()
  get_target_property(separate ${executable} TESSIVANE_XVFB_ONLY)
  if(separate)
    set(suites "*")
  else()
    set(suites "$<JOIN:$<TARGET_PROPERTY:${executable},TESSIVANE_SCREEN_SUITES>,:>")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${executable}-screen-suites.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT "\
// The suites of ${executable} that run only on a real X server; written by CMake.
#include \"support/ScreenSuites.h\"

namespace {
const tessivane::testing::ScreenSuites screenSuites(\"${suites}\");
}  // namespace
")
  target_sources(${executable} PRIVATE "${source}")
  set_property(TARGET ${executable} PROPERTY TESSIVANE_SCREEN_SUITES_LISTED TRUE)
endfunction()

# tessivane_xvfb_test(<name> SOURCES <files...> [DEPENDS <targets...>] CASES <Suite.Case...>
#                     [ENVIRONMENT <NAME=value...>] [OWN_EXECUTABLE])
# A widget test on a real X server: each case runs as its own CTest entry under `xvfb-run -a` on
# the xcb platform, labelled "xvfb" and <name>, at most TESSIVANE_XVFB_CHAINS at a time. Its
# screenshots go to build/<tree>/screenshots/.
# The cases run from the folder's own test executable: sources it lacks are compiled into it, and
# the suites of those sources run only on the X server, never as offscreen entries. A separate
# executable per folder cost a compilation of the same headers (often of the same tests) and a
# link, about as much as a test folder of its own. OWN_EXECUTABLE builds <name> apart, for sources
# compiled with other definitions than the folder's tests.
function(tessivane_xvfb_test name)
  cmake_parse_arguments(arg "OWN_EXECUTABLE" "" "SOURCES;DEPENDS;CASES;ENVIRONMENT" ${ARGN})
  set(executable "")
  if(NOT arg_OWN_EXECUTABLE AND TARGET "${tessivane_tests_target}")
    get_target_property(tests_folder ${tessivane_tests_target} SOURCE_DIR)
    if(tests_folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      set(executable ${tessivane_tests_target})
    endif()
  endif()
  if(executable STREQUAL "")
    set(executable ${name})
    add_executable(${name} ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES TESSIVANE_XVFB_ONLY TRUE)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${arg_DEPENDS} tessivane_test_support_gui tessivane_test_main
                                          tessivane_warnings)
    tessivane_use_qt_precompiled_headers(${name})
  else()
    get_target_property(folder_sources ${executable} SOURCES)
    get_target_property(folder_libraries ${executable} LINK_LIBRARIES)
    set(screen_suites "")
    foreach(source IN LISTS arg_SOURCES)
      if(NOT source IN_LIST folder_sources)
        target_sources(${executable} PRIVATE ${source})
        tessivane_test_suites_of(suites ${source})
        list(APPEND screen_suites ${suites})
      endif()
    endforeach()
    foreach(library IN LISTS arg_DEPENDS ITEMS tessivane_test_support_gui)
      if(NOT library IN_LIST folder_libraries)
        target_link_libraries(${executable} PRIVATE ${library})
      endif()
    endforeach()
    set_property(TARGET ${executable} APPEND PROPERTY TESSIVANE_SCREEN_SUITES ${screen_suites})
  endif()
  tessivane_list_screen_suites(${executable})
  set(environment QT_QPA_PLATFORM=xcb "TESSIVANE_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots"
                  "DBUS_SESSION_BUS_ADDRESS=disabled:" ${arg_ENVIRONMENT})
  get_property(cases_so_far GLOBAL PROPERTY tessivane_xvfb_case_count)
  if(NOT cases_so_far)
    set(cases_so_far 0)
  endif()
  foreach(case IN LISTS arg_CASES)
    # Each case looks for a free display from a number of its own, so that cases started together
    # never race for one (-a still steps over a display someone else holds).
    math(EXPR first_display "100 + ${cases_so_far}")
    math(EXPR chain "${cases_so_far} % ${TESSIVANE_XVFB_CHAINS}")
    math(EXPR cases_so_far "${cases_so_far} + 1")
    add_test(NAME ${case}
             COMMAND xvfb-run -a -n ${first_display} -s "-screen 0 1280x800x24 -br -nolisten tcp"
                     $<TARGET_FILE:${executable}> --gtest_filter=${case})
    # The cases run in a few chains of one X server at a time, each real program beside the other
    # tests rather than many at once; the high cost makes CTest start them first, so that the
    # chains run beside the other tests instead of after them.
    set_tests_properties(${case} PROPERTIES
      LABELS "xvfb;${name}"
      RESOURCE_LOCK xvfb${chain}
      COST 2000
      ENVIRONMENT "${environment}"
      ENVIRONMENT_MODIFICATION "${tessivane_sanitizer_test_environment}")
  endforeach()
  set_property(GLOBAL PROPERTY tessivane_xvfb_case_count ${cases_so_far})
endfunction()

# Shared compiler settings and the helpers every module, test and benchmark folder uses.

find_program(TESSIVANE_CCACHE ccache)
if(TESSIVANE_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TESSIVANE_CCACHE}")
endif()

add_library(tessivane_warnings INTERFACE)
target_compile_options(tessivane_warnings INTERFACE -Wall -Wextra)
# libstdc++ 12's stable sorts and merges call its own deprecated std::get_temporary_buffer, which
# clang reports in every file that uses them, pointing into the library. A GCC tree still reports a
# deprecated call of our own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(tessivane_warnings INTERFACE -Wno-deprecated-declarations)
endif()

# GCC 12's basic-block vectorizer drops a double -> float -> double round trip when two of them sit
# side by side (Point{static_cast<float>(x), static_cast<float>(y)} keeps x and y unrounded), so
# values meant to match their single-precision stored copies do not in optimised builds. Debug
# builds do not vectorize.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-fno-tree-slp-vectorize>)
endif()

if(TESSIVANE_SANITIZE AND TESSIVANE_THREAD_SANITIZE)
  message(FATAL_ERROR "TESSIVANE_SANITIZE and TESSIVANE_THREAD_SANITIZE exclude each other")
endif()

# mold links the large sanitizer executables in a fraction of the time of the default linker.
find_program(TESSIVANE_MOLD mold)
if(TESSIVANE_MOLD AND (TESSIVANE_SANITIZE OR TESSIVANE_THREAD_SANITIZE))
  add_link_options(-fuse-ld=mold)
endif()

# The sanitizer trees hold over a hundred executables of a few hundred megabytes each, a third of
# that debug information; compressed, a clean tree fits on a build machine with a small disk.
if(TESSIVANE_SANITIZE OR TESSIVANE_THREAD_SANITIZE)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# How much debug information the objects carry: "full" for a debugger, "lines" (line tables and
# function names only) for runs that read only backtraces, such as CI's sanitizer run. The
# sanitizers' own reports need no more than lines; the smaller objects compile, assemble and link
# faster.
set(TESSIVANE_DEBUG_INFO full CACHE STRING "Debug information in Debug builds: full or lines")
set_property(CACHE TESSIVANE_DEBUG_INFO PROPERTY STRINGS full lines)
if(TESSIVANE_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:Debug>:-g1>)
elseif(NOT TESSIVANE_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "TESSIVANE_DEBUG_INFO is full or lines, not ${TESSIVANE_DEBUG_INFO}")
endif()

set(tessivane_module_kind STATIC)
if(TESSIVANE_SANITIZE)
  # float-cast-overflow catches NaN or huge doubles cast to indexes, this code's likeliest fault.
  set(tessivane_sanitizers -fsanitize=address,undefined,float-cast-overflow)
  # Left out of UBSan: the checks of every pointer use (null, alignment, pointer-overflow). They
  # doubled the size of the objects and cost about a third of the sanitizer tree's compile time.
  # AddressSanitizer reports a null or stray access itself; only a misaligned access (which
  # x86-64 performs anyway) goes unreported. The vptr check stays: it catches a wrong downcast of
  # a live object, which AddressSanitizer does not see, for a twentieth of the time.
  set(tessivane_unchecked -fno-sanitize=null,alignment,pointer-overflow)
  add_compile_options(${tessivane_sanitizers} ${tessivane_unchecked} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(${tessivane_sanitizers})
  target_compile_options(tessivane_warnings INTERFACE -Werror)
  # Every test suite is a process of its own. The sanitizers give each executable some tens of megabytes
  # of writable data (check sites, global descriptors) full of pointers; in a position-independent
  # executable or a shared library the loader relocates all of it at every start, page by page,
  # which cost about a second per test. A fixed-address executable linked from static modules
  # starts with none of that work.
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)
  # AddressSanitizer keeps freed memory unused (its quarantine) until 256 MB more have been freed,
  # so that a late use of it is caught; meanwhile every allocation takes fresh pages, and each
  # page fault (with its shadow's) costs. With 64 MB the tests run on a quarter less CPU time
  # (fewer faults, less kernel time) and a use of freed memory is still caught while 64 MB of
  # later frees have not reused it. Prepended, so that the caller's own ASAN_OPTIONS decide:
  # ASAN_OPTIONS=quarantine_size_mb=256 to hunt a use long after the free.
  set(tessivane_sanitizer_test_environment "ASAN_OPTIONS=string_prepend:quarantine_size_mb=64:")
  # clang's runtime names the functions of a report through the llvm-symbolizer of its own version;
  # another version's may fail to start, which leaves a report of bare addresses. It also looks for
  # uses of a returned function's stack objects by default, moving every instrumented frame's
  # objects to a stack of its own: the import suites ran a quarter slower for it. GCC's runtime
  # leaves that check off, and so does this tree (detect_stack_use_after_return=1 to hunt one).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(tessivane_sanitizer_test_environment
        "ASAN_OPTIONS=string_prepend:quarantine_size_mb=64:detect_stack_use_after_return=0:")
    string(REGEX MATCH "^[0-9]+" tessivane_clang_major "${CMAKE_CXX_COMPILER_VERSION}")
    find_program(TESSIVANE_LLVM_SYMBOLIZER NAMES llvm-symbolizer-${tessivane_clang_major} llvm-symbolizer)
    if(TESSIVANE_LLVM_SYMBOLIZER)
      list(APPEND tessivane_sanitizer_test_environment "ASAN_SYMBOLIZER_PATH=set:${TESSIVANE_LLVM_SYMBOLIZER}")
    endif()
  endif()
  # The tests' own code (test bodies, fixtures, test support) is compiled without AddressSanitizer's
  # guards around stack objects: each of the many temporaries of an EXPECT gets redzones, poisoning
  # and unpoisoning, which made a quarter of a test batch's compile time. The code under test keeps
  # them, and test code keeps the checks of every heap and global access and UBSan's. What goes
  # unchecked is an overflow of a stack array, or a use after its scope or return, in test code and
  # in the copies of inline functions that the linker happens to take from a test's objects.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(tessivane_test_compile_options --param=asan-stack=0)
  else()
    set(tessivane_test_compile_options "SHELL:-mllvm -asan-stack=0")
  endif()
elseif(TESSIVANE_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(tessivane_module_kind SHARED)
endif()

# GCC collects its garbage whenever its heap has doubled since the last collection (once past 128
# MB); in the large batches below that takes about a twelfth of the compile time. Collecting at five
# times the size, once past 1 GB, saves that for about 45 % more compiler memory (some 3 GB for the
# largest batch of the sanitizer tree), so only where there is room for that on every core: 4 GiB
# of memory per processor this build may run on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND nproc OUTPUT_VARIABLE tessivane_processors OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE tessivane_nproc_status)
  cmake_host_system_information(RESULT tessivane_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
  if(tessivane_nproc_status EQUAL 0 AND tessivane_processors MATCHES "^[1-9][0-9]*$")
    math(EXPR tessivane_memory_needed_mb "${tessivane_processors} * 4096")
    if(tessivane_memory_mb GREATER_EQUAL tessivane_memory_needed_mb)
      add_compile_options(--param=ggc-min-expand=400 --param=ggc-min-heapsize=1048576)
    endif()
  endif()
endif()

# Clean builds are dominated by parsing the same headers and generating the same inline code in
# every file; compiling each target's files in batches does that once per batch. Under the
# sanitizers a batch of 16 test files costs less than half of its files compiled one by one, one
# batch of 32 about three quarters of two batches of 16, and one batch of 64 about three quarters
# of two batches of 32 (the stored model's first 58 files: 67 CPU-s against 88, at some 2 GB of
# compiler memory). Most targets have fewer files than that; the dozen larger ones (the modules
# of the stored model, the operations, the exchange formats) make half as many batches as with
# 32. Batches of 64 are on by default, as in CI. A tree for an edit loop on a few files can turn
# them off (-DTESSIVANE_UNITY_BUILD=OFF): a changed file then recompiles alone, in a small part of
# its batch's time, at twice the cost of a clean build or of a change to a widely included header.
option(TESSIVANE_UNITY_BUILD "Compile the files of each target in batches" ON)
set(TESSIVANE_UNITY_BATCH_SIZE 64 CACHE STRING "How many files of a target one batch compiles")
if(TESSIVANE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TESSIVANE_UNITY_BATCH_SIZE})
endif()

# tessivane_module(<name> SOURCES <files...> [DEPENDS <targets...>])
# A library tessivane_<name> (static; shared in the ThreadSanitizer tree); its headers are included
# by their path under src/.
function(tessivane_module name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(tessivane_${name} ${tessivane_module_kind} ${arg_SOURCES})
  target_include_directories(tessivane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tessivane_${name} PUBLIC ${arg_DEPENDS} PRIVATE tessivane_warnings)
endfunction()

# tessivane_tests(SOURCES <files...> [DEPENDS <targets...>] [OWN_PROCESS <suites...>]
#                 [LONG <suites...>])
# The GoogleTest executable of one test folder, named after the folder: tests/stored/runs gives
# stored_runs_tests. It uses our own test main. Each suite runs as one CTest entry, `<Suite>.*`,
# in one process; a suite named in OWN_PROCESS, or whose name ends in DeathTest, runs each test in
# a process of its own (`<Suite>.<Test>`), and `ctest -C each` makes every test an entry of its
# own (cmake/TessivaneTestEntries.cmake). Every entry is labelled with the executable's name
# (ctest -L stored_runs_tests runs the folder's tests). A suite named in LONG runs for many seconds:
# CTest starts it among the first, so that a parallel run does not end waiting on it alone (a clean
# build has no record of the entries' times yet).
function(tessivane_tests)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS;OWN_PROCESS;LONG" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${folder}_tests")
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${arg_DEPENDS} tessivane_test_main tessivane_warnings)
  # The entries are made when CTest starts, from the executable's own list of its tests; listing
  # the tests of a sanitizer build takes more than a few seconds on a loaded machine.
  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${name}-entries")
  set(environment_modification "TESSIVANE_FIXTURES=set:${PROJECT_SOURCE_DIR}/../shared/fixtures")
  list(APPEND environment_modification ${tessivane_sanitizer_test_environment})
  file(GENERATE OUTPUT "${entries}.cmake" CONTENT "\
set(executable [==[$<TARGET_FILE:${name}>]==])
set(entries_file [==[${entries}]==])
set(working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(own_process_suites [==[${arg_OWN_PROCESS}]==])
set(long_suites [==[${arg_LONG}]==])
set(screen_suites [==[$<TARGET_PROPERTY:${name},TESSIVANE_SCREEN_SUITES>]==])
set(discovery_timeout 120)
set(labels [==[${name}]==])
set(environment [==[TESSIVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data]==])
set(environment_modification [==[${environment_modification}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TessivaneTestEntries.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${entries}.cmake")
  set(tessivane_tests_target ${name} PARENT_SCOPE)
endfunction()

# tessivane_test_support(<name> SOURCES <files...> [DEPENDS <targets...>])
# A library of what several test folders share, compiled once: tessivane_test_support_<name>.
function(tessivane_test_support name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(tessivane_test_support_${name} STATIC ${arg_SOURCES})
  target_include_directories(tessivane_test_support_${name} PUBLIC "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(tessivane_test_support_${name} PUBLIC ${arg_DEPENDS} GTest::gtest
                        PRIVATE tessivane_warnings)
endfunction()

# tessivane_benchmark(<name> SOURCES <files...> [DEPENDS <targets...>])
# Measured by hand from build/release. Its sources compile in the object library <name>_code.
# The sanitizer trees compile every benchmark (warnings are errors there) but link them only when
# asked (`ninja bench`): linked, they would double the size of such a tree and add minutes to it.
# There the benchmark's own sources compile without instrumentation or debug information, which
# checks them for about 60 % of the cost; linked, they call the instrumented modules.
function(tessivane_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  set(libraries ${arg_DEPENDS} tessivane_bench_support benchmark::benchmark_main)
  add_library(${name}_code OBJECT ${arg_SOURCES})
  target_link_libraries(${name}_code PRIVATE ${libraries} tessivane_warnings)
  if(TESSIVANE_SANITIZE OR TESSIVANE_THREAD_SANITIZE)
    target_compile_options(${name}_code PRIVATE -fno-sanitize=all -g0)
  endif()
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${name}_code ${libraries})
  add_dependencies(bench ${name})
  if(TESSIVANE_SANITIZE OR TESSIVANE_THREAD_SANITIZE)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# tessivane_stress_test(<executable> <Suite.Test> COPIES <n> REPEAT <n>)
# Runs one test of a test executable REPEAT times over in each of COPIES processes at once, to
# catch what shows only under contention: a hang, a race. Labelled "stress" and outside the
# ordinary runs, like the benchmarks: `ctest -C stress -L stress` runs them.
function(tessivane_stress_test executable test)
  cmake_parse_arguments(arg "" "COPIES;REPEAT" "" ${ARGN})
  set(name "stress.${test}")
  add_test(NAME ${name} CONFIGURATIONS stress
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/run-copies.sh" ${arg_COPIES}
                   $<TARGET_FILE:${executable}> --gtest_filter=${test} --gtest_repeat=${arg_REPEAT})
  set_tests_properties(${name} PROPERTIES
    LABELS stress
    PROCESSORS ${arg_COPIES}
    TIMEOUT 3600
    ENVIRONMENT "TESSIVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    ENVIRONMENT_MODIFICATION "TESSIVANE_FIXTURES=set:${PROJECT_SOURCE_DIR}/../shared/fixtures")
endfunction()

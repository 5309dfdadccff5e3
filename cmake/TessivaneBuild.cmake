# Shared compiler settings and the helpers every module, test and benchmark folder uses.

find_program(TESSIVANE_CCACHE ccache)
if(TESSIVANE_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TESSIVANE_CCACHE}")
endif()

add_library(tessivane_warnings INTERFACE)
target_compile_options(tessivane_warnings INTERFACE -Wall -Wextra)

if(TESSIVANE_SANITIZE)
  set(tessivane_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${tessivane_sanitizers})
  add_link_options(-fsanitize=address,undefined)
endif()

# tessivane_module(<name> SOURCES <files...> [DEPENDS <targets...>])
# A static library tessivane_<name>; its headers are included by their path under src/.
function(tessivane_module name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(tessivane_${name} STATIC ${arg_SOURCES})
  target_include_directories(tessivane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tessivane_${name} PUBLIC ${arg_DEPENDS} PRIVATE tessivane_warnings)
endfunction()

# tessivane_test(<name> SOURCES <files...> [DEPENDS <targets...>])
# A GoogleTest executable with our own test main; each test runs as its own CTest entry.
function(tessivane_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${arg_DEPENDS} tessivane_test_main tessivane_warnings)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TESSIVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TESSIVANE_FIXTURES=${PROJECT_SOURCE_DIR}/../shared/fixtures")
endfunction()

# tessivane_benchmark(<name> SOURCES <files...> [DEPENDS <targets...>])
# Built in every tree; run by hand from build/release.
function(tessivane_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPENDS} tessivane_bench_support benchmark::benchmark_main
                                              tessivane_warnings)
  add_dependencies(bench ${name})
endfunction()

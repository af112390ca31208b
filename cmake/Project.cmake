# Shared build settings: warnings as errors on our own targets, sanitizers, lld.

if(RC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz tree instruments everything for coverage; only the fuzz targets link libFuzzer's main.
if(RC_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" RC_HAVE_LLD)
if(RC_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# rc_warnings(target): our code compiles clean at -Wall -Wextra -Wpedantic, as errors.
function(rc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# rc_module(name SOURCES... DEPS...): one static library for one folder.
function(rc_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  rc_warnings(${name})
endfunction()

# rc_add_if_present(dir): modules are added as their folders appear.
macro(rc_add_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# rc_test(name SOURCES... DEPS... [LABELS l]): one GoogleTest executable, registered with ctest;
# `slow` keeps a suite out of the sanitizer pass.
function(rc_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  rc_warnings(${name})
  include(GoogleTest)
  # Sound runs silent in tests (scripts/test.sh exports ALSOFT_DRIVERS=null for the whole run).
  # Labels pass through the generated test file, so a list is escaped twice.
  if(T_LABELS)
    string(REPLACE ";" "\\\\;" labels "${T_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Build economies. The test run builds the tree twice from nothing (the normal build and the
# sanitizer build), often on two cores, so the CPU time of a build counts. Nothing here changes
# what the program or a test does; each piece can be switched off for a comparison.

# lld links the hundred-odd test programs and modules several times faster than BFD ld.
option(VTN_LLD "Link with lld when the compiler accepts it" ON)
if(VTN_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VTN_HAVE_LLD)
  if(VTN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Line tables in the sanitizer build: a report's stack needs its files, lines and inlined
# functions, nothing more. With full debug info its test programs were 2.5 GB, written and linked
# on every run.
option(VTN_SANITIZE_LINES_ONLY "Line tables only as debug info in the sanitizer build (clang)" ON)
if(VTN_SANITIZE AND VTN_SANITIZE_LINES_ONLY AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-gline-tables-only)
endif()

# One precompiled header for every test program: GoogleTest, GoogleMock, the Qt classes the tests
# use and the common standard headers, compiled once and reused by all of them (a test file's
# compile time falls by half with clang). Off by default with GCC: mapping in its 190 MB header
# costs a test file more than parsing the headers saves (on the largest test file, 1 to 3 s more
# CPU, most of it system time in page faults).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(vtn_pch_default OFF)
else()
  set(vtn_pch_default ON)
endif()
option(VTN_TEST_PCH "Share one precompiled header among the test programs" ${vtn_pch_default})
if(VTN_TEST_PCH)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()

# The test programs' own code at -O1 in the optimised GCC build: a fifth less CPU for a test file;
# the libraries they test keep -O2, and the tests spend their time in them.
option(VTN_TEST_O1 "Compile the test programs' own code at -O1 in optimised GCC builds" ON)

# With VTN_FUZZ, only the code the fuzz targets can reach (libraries, modules, programs and the
# targets themselves) gets the fuzzer's coverage instrumentation, not the test programs' own code:
# a test file then takes a quarter to nearly a half less CPU with clang.
option(VTN_FUZZ_LEAN_TESTS "No fuzzing coverage in the test programs' own code" ON)

# What every test program and the header's own target are compiled with. A precompiled header is
# only taken with the flags and macros it was made with, so all test programs get the same ones:
# position-independent code, threads, Qt's macros and include folders, as those linking Qt
# already have (and GCC, refusing a header, still finds Qt's). Test code that never asked for Qt
# gets neither Qt's keyword macros (slots, signals, emit) nor a reference to Qt's version tag, so
# it still links without Qt.
function(vtn_test_compile_flags target)
  if(VTN_TEST_PCH)
    target_compile_options(${target} PRIVATE -fPIC -pthread -Winvalid-pch)
    target_compile_definitions(${target} PRIVATE QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB
                                                 $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>
                                                 QT_NO_KEYWORDS QT_NO_VERSION_TAGGING
                                                 GTEST_HAS_PTHREAD=1)
    foreach(qt Qt6::Platform Qt6::Core Qt6::Gui Qt6::Widgets)
      target_include_directories(${target} SYSTEM PRIVATE
                                 $<TARGET_PROPERTY:${qt},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endif()
  # GoogleTest writes each test's __FILE__ into its object: named from the source tree, the
  # objects of two clones of the tree are the same and a compiler cache can share them.
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Line tables give a failing test's backtrace its files and lines; full debug info of the
    # GoogleTest templates costs a fifth of a test file's compile time. The program's own code
    # keeps the build type's debug info.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
    if(VTN_TEST_O1)
      target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
    endif()
  endif()
  # Read by the top CMakeLists.txt: a test program's own code needs no fuzzing coverage.
  if(VTN_FUZZ_LEAN_TESTS)
    set_target_properties(${target} PROPERTIES VTN_NO_FUZZ_COVERAGE ON)
  endif()
endfunction()

if(VTN_TEST_PCH)
  add_library(vtn_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPch.cpp)
  target_link_libraries(vtn_test_pch PRIVATE GTest::gtest GTest::gmock Qt6::Widgets)
  vtn_test_compile_flags(vtn_test_pch)
  target_precompile_headers(vtn_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <QApplication> <QGuiApplication> <QImage> <QPainter> <QWidget> <QString>
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <thread> <vector>)
endif()

# Each test's seconds in the last measured run of ./test.sh, normal and sanitizer build, as
# cmake/TestCosts.txt keeps them (written from a run by cmake/TestTimes.cmake, never by hand).
# ctest starts the costliest first; a fresh build has no timings of its own, so without these the
# longest test could start last and run alone at the end of its group.
set(VTN_TEST_COSTS)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/TestCosts.txt vtn_cost_lines REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/TestCosts.txt)
foreach(line IN LISTS vtn_cost_lines)
  if(line MATCHES "^([^ ]+) ([0-9.]+) ([0-9.]+)$")
    if(VTN_SANITIZE OR VTN_TSAN)
      list(APPEND VTN_TEST_COSTS "${CMAKE_MATCH_1}=${CMAKE_MATCH_3}")
    else()
      list(APPEND VTN_TEST_COSTS "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()

# vtn_speed_up_test(target [tests...]): what every test program gets (called by vtn_add_test);
# the tests are its ctest entries (the target's name when not given).
function(vtn_speed_up_test target)
  set(tests ${ARGN})
  if(NOT tests)
    set(tests ${target})
  endif()
  vtn_test_compile_flags(${target})
  if(NOT VTN_UNITY_TESTS OR target IN_LIST VTN_UNITY_SKIP_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(VTN_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM vtn_test_pch)
  endif()
  # A program newly split into shards has only its whole figure: each shard starts with its part.
  list(LENGTH tests shards)
  foreach(entry IN LISTS VTN_TEST_COSTS)
    if(entry MATCHES "^([^=]+)=([0-9.]+)$" AND CMAKE_MATCH_1 IN_LIST tests)
      set_tests_properties(${CMAKE_MATCH_1} PROPERTIES COST ${CMAKE_MATCH_2})
    elseif(shards GREATER 1 AND entry MATCHES "^${target}=([0-9]+)")
      math(EXPR part "${CMAKE_MATCH_1} / ${shards}")
      foreach(shard IN LISTS tests)
        get_test_property(${shard} COST cost)
        if(NOT cost)
          set_tests_properties(${shard} PROPERTIES COST ${part})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# Unity builds: each target's sources are compiled as one translation unit, so the Qt, GoogleTest
# and standard headers they share are parsed once a target instead of once a file (measured with
# GCC: the test programs' objects take 40% less CPU, the libraries' a half; a whole target in one
# batch costs a tenth less than CMake's batches of 8). File-private names (static, anonymous
# namespace) must then be unique within a target: a clash stops the build, and the names are kept
# unique so that no call can quietly reach another file's helper. For quick rebuilds while
# editing one file of a big target, configure with -DVTN_UNITY_BATCH=8 or -DVTN_UNITY=OFF.
option(VTN_UNITY "Compile each target's sources in batches (unity build)" ON)
set(VTN_UNITY_BATCH 0 CACHE STRING "Sources a unity batch holds (0: the whole target)")
option(VTN_UNITY_TESTS "Compile the test programs in unity batches too" ON)
# Test programs whose files share helper names, compiled a file at a time.
set(VTN_UNITY_SKIP_TESTS platform_ui_tests platform_media_tests assetgen_tests)
if(VTN_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VTN_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes the .cpp files, so GCC takes a test fixture in an anonymous namespace for
    # one declared in a header and warns on every test that derives from it.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

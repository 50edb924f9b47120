# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# The test programs' main: a program in which a case skipped (and none failed) shows as skipped.
add_library(vtn_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
target_include_directories(vtn_test_main PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vtn_test_main PUBLIC GTest::gtest)
set(VTN_TEST_SKIPPED_EXIT 77)

# The folders the test and benchmark programs read (tests/TestPaths.h). Compiled into each test
# file as definitions, they would make every test object differ between two clones of the tree.
configure_file(${CMAKE_SOURCE_DIR}/cmake/TestPaths.cpp.in ${CMAKE_BINARY_DIR}/generated/TestPaths.cpp
               @ONLY)
add_library(vtn_test_paths STATIC ${CMAKE_BINARY_DIR}/generated/TestPaths.cpp
            ${CMAKE_SOURCE_DIR}/tests/ProgramFolder.cpp)
target_include_directories(vtn_test_paths PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(vtn_test_paths PROPERTIES VTN_NO_FUZZ_COVERAGE ON)

# vtn_test_path_definition(target NAME path): hands a test program a file or folder of the build
# (a path or $<TARGET_FILE:...>) as the macro NAME, which names it from the build folder at run
# time (tests/TestPaths.h). Written out on the compile line, the path would make the program's
# objects differ between two clones of the tree, and each clone would compile them again.
function(vtn_test_path_definition target name path)
  target_compile_definitions(${target} PRIVATE
    "${name}=::vtn::test::BuildPath(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
  target_link_libraries(${target} PRIVATE vtn_test_paths)
endfunction()

# vtn_add_test(NAME name SOURCES ... [LIBS ...] [LABEL unit|gui|integration] [TIMEOUT s]
#              [SHARDS n])
# A GoogleTest program registered with ctest under a group label. With SHARDS, a program whose
# cases are independent is registered as n entries name/1 .. name/n, each running every n-th case
# (GoogleTest's sharding), so that they run side by side and each has its own time-out.
function(vtn_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_TEST_BIN_DIR}
                                             BUILD_RPATH "${VTN_BIN_DIR}")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vtn_test_main vtn_test_paths GTest::gtest
                                          GTest::gmock)
  add_dependencies(${T_NAME} vtn_backends)
  set(env "QT_QPA_PLATFORM=offscreen;${T_ENV}")
  if(T_SHARDS AND T_SHARDS GREATER 1)
    set(tests)
    foreach(shard RANGE 1 ${T_SHARDS})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${T_NAME}/${shard} COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}/${shard} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND tests ${T_NAME}/${shard})
    endforeach()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
    set(tests ${T_NAME})
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                                           SKIP_RETURN_CODE ${VTN_TEST_SKIPPED_EXIT})
  vtn_speed_up_test(${T_NAME} ${tests})
endfunction()

# vtn_add_module(name sources...): a shared library loaded at run time by absolute path.
# Without GNU unique symbols dlclose really unloads it, so its destructors run.
function(vtn_add_module name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VTN_BIN_DIR}
                                           CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  # Only the module's own exports: symbols of the static libraries inside stay private.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  # A part of the program folder (vtn_program).
  set_property(GLOBAL APPEND PROPERTY VTN_PROGRAM_MODULES ${name})
endfunction()

# vtn_add_backend(name sources...): a module of the program folder's "backends" folder, loaded
# the first time the program needs it (platform/library/Backend.h). Modules find it beside
# themselves; test programs find the same folder beside them.
set(VTN_BACKEND_DIR ${VTN_BIN_DIR}/backends)
# vtn_backends_beside(folder): programs built into another folder that have the code needing
# backends linked in (test, benchmark and fuzz programs) find the backends there too.
function(vtn_backends_beside folder)
  file(MAKE_DIRECTORY ${VTN_BACKEND_DIR} ${folder})
  file(CREATE_LINK ${VTN_BACKEND_DIR} ${folder}/backends SYMBOLIC)
endfunction()
vtn_backends_beside(${VTN_TEST_BIN_DIR})
add_custom_target(vtn_backends)
function(vtn_add_backend name)
  vtn_add_module(${name} ${ARGN})
  add_dependencies(vtn_backends ${name})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VTN_BACKEND_DIR}
                                           BUILD_RPATH "$ORIGIN/.." INSTALL_RPATH "$ORIGIN/..")
endfunction()

# vtn_add_fuzzer(name sources... LIBS ...): built only with VTN_FUZZ (clang, libFuzzer).
function(vtn_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VTN_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  vtn_backends_beside(${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(${name} vtn_backends)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

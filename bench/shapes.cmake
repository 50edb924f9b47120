# Shape engines and the scene composer: each kind's steady frame with its draws, beside Debian's
# projectM library drawing the same size when pkg-config finds it (optional: the peer's column is
# skipped with a line saying so), the same for each kind's first built-in preset as shipped, then
# each kind's update.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTN_PEER_PROJECTM QUIET IMPORTED_TARGET libprojectM)
endif()
if(VTN_PEER_PROJECTM_FOUND)
  set(vtn_peer_source ${CMAKE_CURRENT_LIST_DIR}/PeerRendererProjectm.cpp)
else()
  set(vtn_peer_source ${CMAKE_CURRENT_LIST_DIR}/PeerRendererNone.cpp)
endif()
add_executable(bench_shapes ${CMAKE_CURRENT_LIST_DIR}/ShapesBench.cpp ${vtn_peer_source})
target_link_libraries(bench_shapes PRIVATE vtn_visual vtn_panels benchmark::benchmark)
# The built-in presets' rows read the program's data folder.
target_link_libraries(bench_shapes PRIVATE vtn_test_paths)
add_dependencies(bench_shapes vtn_assets)
if(VTN_PEER_PROJECTM_FOUND)
  target_link_libraries(bench_shapes PRIVATE PkgConfig::VTN_PEER_PROJECTM)
endif()
target_include_directories(bench_shapes PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(bench_shapes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                              BUILD_RPATH "${VTN_BIN_DIR}")

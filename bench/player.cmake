# Adding a folder of 1,000 songs of mixed types to the player's list, and a play list of
# 100,000 lines naming them: rows a second, the longest stall of the user-interface thread, and
# measuring against decoding one file whole.
add_executable(bench_player_add_folder ${CMAKE_CURRENT_LIST_DIR}/player_add_folder_bench.cpp)
set_target_properties(bench_player_add_folder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VTN_BENCH_DIR})
target_link_libraries(bench_player_add_folder PRIVATE vtn_panels)
target_link_libraries(bench_player_add_folder PRIVATE vtn_test_paths)
foreach(module tolva_audioin tolva_audioout tolva_dsound tolva_wav tolva_ogg tolva_wma tolva_cda
               notecast)
  if(TARGET ${module})
    add_dependencies(bench_player_add_folder ${module})
  endif()
endforeach()

# Whole-program benchmarks (bench/run-all.sh, `make bench`): bench/xbench
# drives the program and its floors in private X servers, in turn.
find_package(X11 REQUIRED COMPONENTS Xtst)
add_executable(xbench ${CMAKE_CURRENT_SOURCE_DIR}/xbench.cpp)
target_link_libraries(xbench PRIVATE X11::X11 X11::Xtst)
# Start: the program's own steps, ended at the first paint when
# BENCH_EXIT_AT_FIRST_PAINT is set (for callgrind), and the two floors.
add_executable(start_program ${CMAKE_CURRENT_SOURCE_DIR}/start_program.cpp)
target_link_libraries(start_program PRIVATE screens)
add_executable(start_floor ${CMAKE_CURRENT_SOURCE_DIR}/start_floor.cpp)
target_link_libraries(start_floor PRIVATE Qt6::Widgets)
add_executable(start_floor_text ${CMAKE_CURRENT_SOURCE_DIR}/start_floor_text.cpp)
target_link_libraries(start_floor_text PRIVATE Qt6::Widgets)
add_executable(click_floor ${CMAKE_CURRENT_SOURCE_DIR}/click_floor.cpp)
target_link_libraries(click_floor PRIVATE Qt6::Widgets)
add_executable(clip_floor ${CMAKE_CURRENT_SOURCE_DIR}/clip_floor.cpp)
target_link_libraries(clip_floor PRIVATE Qt6::Widgets)
# One screen on show, for clip and idle CPU.
add_executable(show_screen ${CMAKE_CURRENT_SOURCE_DIR}/show_screen.cpp)
target_link_libraries(show_screen PRIVATE screens)
# A complete run in-process, driven by the tests' run driver.
add_executable(run_bench ${CMAKE_CURRENT_SOURCE_DIR}/run_bench.cpp)
target_include_directories(run_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(run_bench PRIVATE screens Qt6::Test)

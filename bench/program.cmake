# Whole-program benchmarks: start to first paint next to the two floor programs
# (a window without text, and the same with one line of text),
# CPU while idle on a screen.
add_executable(start_program ${CMAKE_CURRENT_SOURCE_DIR}/start_program.cpp)
target_link_libraries(start_program PRIVATE screens)
add_executable(start_floor ${CMAKE_CURRENT_SOURCE_DIR}/start_floor.cpp)
target_link_libraries(start_floor PRIVATE Qt6::Widgets)
add_executable(start_floor_text ${CMAKE_CURRENT_SOURCE_DIR}/start_floor_text.cpp)
target_link_libraries(start_floor_text PRIVATE Qt6::Widgets)
add_executable(idle_cpu ${CMAKE_CURRENT_SOURCE_DIR}/idle_cpu.cpp)
target_link_libraries(idle_cpu PRIVATE screens)
# Click to repaint and a complete run in-process, driven by the tests' run driver.
add_executable(run_bench ${CMAKE_CURRENT_SOURCE_DIR}/run_bench.cpp)
target_include_directories(run_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(run_bench PRIVATE screens Qt6::Test)

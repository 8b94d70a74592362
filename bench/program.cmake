# Whole-program benchmarks: start to first paint next to the floor program,
# CPU while idle on a screen.
add_executable(start_program ${CMAKE_CURRENT_SOURCE_DIR}/start_program.cpp)
target_link_libraries(start_program PRIVATE screens)
add_executable(start_floor ${CMAKE_CURRENT_SOURCE_DIR}/start_floor.cpp)
target_link_libraries(start_floor PRIVATE Qt6::Widgets)
add_executable(idle_cpu ${CMAKE_CURRENT_SOURCE_DIR}/idle_cpu.cpp)
target_link_libraries(idle_cpu PRIVATE screens)

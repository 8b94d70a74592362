# The question-series engine, shared by the eight series screens.
target_sources(screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/series/Series.cpp)

target_sources(screen_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/SeriesTest.cpp)

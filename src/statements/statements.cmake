target_sources(screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/statements/StatementScreen.cpp)

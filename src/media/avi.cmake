# AVI clip reader/decoder and RLE8 writer (owned by the clip engineer).
target_sources(media PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ByteReader.h
  ${CMAKE_CURRENT_LIST_DIR}/AviClip.h
  ${CMAKE_CURRENT_LIST_DIR}/AviClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AviWriter.h
  ${CMAKE_CURRENT_LIST_DIR}/AviWriter.cpp)
# The decoder's inner loops (runs of 32-bit pixels) need the vectoriser.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/AviClip.cpp PROPERTIES COMPILE_OPTIONS "-O3")

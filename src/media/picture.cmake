# Picture loaders: BMP through Qt, placeable WMF and EMF parsed with libuemf
# and played on a QPainter.
target_sources(media PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Picture.h
  ${CMAKE_CURRENT_LIST_DIR}/Picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetafileBytes.h
  ${CMAKE_CURRENT_LIST_DIR}/MetafilePictures.h
  ${CMAKE_CURRENT_LIST_DIR}/MetafilePlayer.h
  ${CMAKE_CURRENT_LIST_DIR}/MetafilePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmfPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WmfPicture.cpp)

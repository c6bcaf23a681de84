# The picture decoders. VIEWER_WIN32_LOADER_SOURCES go into the ovela program.
set(VIEWER_WIN32_LOADER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/win32_gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_jpeg.cpp)

# The picture decoders: plain code that turns GIF and JPEG files into a DecodedImage, the Windows
# loaders around them (VIEWER_WIN32_LOADER_SOURCES, built into the ovela program), their tests,
# benchmark and fuzz target.
set(VIEWER_WIN32_LOADER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/win32_decode_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_jpeg.cpp)

add_library(viewer_decoders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gif_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_orientation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_turn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/band_turner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_decode.cpp)
target_include_directories(viewer_decoders PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# picture_memory comes from viewer_core.
target_link_libraries(viewer_decoders PUBLIC viewer_core project_jpeg)

# Writers of test pictures, shared by the tests and the benchmark.
add_library(viewer_decoder_test_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tests/gif_test_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg_test_writer.cpp)
target_include_directories(viewer_decoder_test_files PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(viewer_decoder_test_files PUBLIC viewer_decoders)

project_unit_test(viewer_decoder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gif_decoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg_decoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/exif_orientation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/band_turner_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/background_decode_test.cpp
  LIBS viewer_decoders viewer_decoder_test_files)

# The larger JPEG seeds of the fuzz corpus (viewer/tests/fuzz_seeds/jpeg), written again with
# `jpeg_seed_writer FOLDER`.
if(NOT PROJECT_WINDOWS)
  add_executable(jpeg_seed_writer ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg_seed_writer.cpp)
  target_link_libraries(jpeg_seed_writer PRIVATE viewer_decoder_test_files)
endif()

# Against giflib, a test-only dependency of the native build.
if(NOT PROJECT_WINDOWS)
  project_unit_test(viewer_decoder_reference_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gif_reference_test.cpp
    LIBS viewer_decoders viewer_decoder_test_files gif)
  target_compile_definitions(viewer_decoder_reference_tests PRIVATE
    VIEWER_GIF_SEEDS="${CMAKE_CURRENT_LIST_DIR}/tests/gif_seeds")
endif()

project_benchmark(viewer_decoders_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/decoders_bench.cpp
  LIBS viewer_decoders viewer_decoder_test_files)
if(TARGET viewer_decoders_bench AND NOT PROJECT_WINDOWS)
  target_link_libraries(viewer_decoders_bench PRIVATE gif)
  target_compile_definitions(viewer_decoders_bench PRIVATE VIEWER_BENCH_GIFLIB)
endif()

# The viewer showing GIF and JPEG pictures (its ovela target comes from viewer/CMakeLists.txt).
if(TARGET e2e_driver)
  project_e2e_test(gif_jpeg_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gif_jpeg_e2e_test.cpp
    LIBS viewer_decoder_test_files
    DEPENDS ovela)
  target_include_directories(gif_jpeg_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

  project_e2e_test(decode_ahead_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/decode_ahead_e2e_test.cpp
    LIBS viewer_decoder_test_files
    DEPENDS ovela)
  target_include_directories(decode_ahead_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# Build helpers shared by every program folder. One source tree, three configurations:
# native (cores and their tests, with sanitizers) and two Windows builds, win32 (i686 mingw-w64,
# the shipped programs) and win64 (x86_64 mingw-w64): programs, the same tests as .exe files,
# end-to-end tests, see tools/test.

set(PROJECT_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(PROJECT_ROOT ${PROJECT_ROOT} ABSOLUTE)

macro(project_setup_platform)
  if(WIN32)
    enable_language(RC)
    set(PROJECT_WINDOWS ON)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
      set(PROJECT_WINDOWS_ARCH win64)
      set(PROJECT_MANIFEST_ARCH amd64)
      set(PROJECT_TEST_TAG "x64.")
    else()
      set(PROJECT_WINDOWS_ARCH win32)
      set(PROJECT_MANIFEST_ARCH x86)
      set(PROJECT_TEST_TAG "")
    endif()
    add_compile_options(-Wall -Wextra -O2)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
    # Built the same byte for byte from any folder: build paths mapped away, no link time stamp,
    # and no symbol table, whose file entries name the assembler sources of libjpeg by full path.
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_ROOT}/=>"
                        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
    add_link_options(-static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
    if(PROJECT_WINDOWS_ARCH STREQUAL win32)
      # 32-bit Windows aligns the stack to 4 bytes only at a thread's start and in callbacks: the
      # compiler assumes no more anywhere and realigns the stack in any function that keeps values
      # needing 16 (SSE) on it. tools/check-stack-alignment (test tools.stack_alignment) holds
      # the objects to that.
      add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-mincoming-stack-boundary=2>)
      # 4 GiB of address space on 64-bit Windows instead of 2 (large pictures); nothing here keeps
      # an address in a signed or 32-bit integer.
      add_link_options(-Wl,--large-address-aware)
    endif()
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(PROJECT_GTEST_MAIN project_test_main)
    set(PROJECT_GTEST gtest)
    set(libjpeg_windows ${PROJECT_ROOT}/build/deps/libjpeg-${PROJECT_WINDOWS_ARCH})
    if(NOT EXISTS ${libjpeg_windows}/lib/libjpeg.a)
      message(FATAL_ERROR "libjpeg for ${PROJECT_WINDOWS_ARCH} missing: run tools/install-deps and tools/build-libjpeg")
    endif()
    add_library(project_jpeg STATIC IMPORTED GLOBAL)
    set_target_properties(project_jpeg PROPERTIES
      IMPORTED_LOCATION ${libjpeg_windows}/lib/libjpeg.a
      INTERFACE_INCLUDE_DIRECTORIES ${libjpeg_windows}/include)
    set(PROJECT_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
  else()
    set(PROJECT_WINDOWS OFF)
    add_compile_options(-Wall -Wextra)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL i686)
      # The 32-bit cores (cmake/linux-i686.cmake). UBSan only: AddressSanitizer's shadow and
      # quarantine take a large part of the 4 GiB that the tests should find as the shipped
      # program does.
      set(PROJECT_NATIVE32 ON)
      # Optimised as the Windows builds are: only then do x87 values stay in registers between
      # operations, where the precision setting decides the results.
      add_compile_options(-O2)
      # The platform layer's POSIX side stands in for the 64-bit file offsets of the Win32 one.
      add_compile_definitions(_FILE_OFFSET_BITS=64)
      if(PROJECT_SANITIZE)
        add_compile_options(-fsanitize=undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=undefined)
      endif()
    elseif(PROJECT_THREAD_SANITIZER)
      # ThreadSanitizer cannot run beside AddressSanitizer.
      add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
      add_link_options(-fsanitize=thread)
    elseif(PROJECT_SANITIZE)
      add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
      add_link_options(-fsanitize=address,undefined)
    endif()
    find_package(JPEG REQUIRED)
    find_package(Threads REQUIRED)
    include(GoogleTest)
    set(PROJECT_GTEST_MAIN project_test_main)
    if(PROJECT_NATIVE32)
      # Debian's GoogleTest libraries are 64-bit: built here from its source, as for Windows.
      add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
      set(PROJECT_GTEST gtest)
      set(PROJECT_NATIVE_TAG "native32.")
      # Emulated, a program runs several times slower than natively.
      set(PROJECT_NATIVE_TIMEOUT 600)
    else()
      find_package(GTest REQUIRED)
      set(PROJECT_GTEST GTest::gtest)
      set(PROJECT_NATIVE_TAG "native.")
      set(PROJECT_NATIVE_TIMEOUT 120)
    endif()
    add_library(project_jpeg INTERFACE)
    target_link_libraries(project_jpeg INTERFACE JPEG::JPEG)
  endif()
  enable_testing()
  set_property(GLOBAL PROPERTY PROJECT_WINE_TESTS "")
endmacro()

# A GoogleTest program of plain-logic tests: natively each case is a CTest test
# ("native.<Suite>.<case>", "native32.<Suite>.<case>" in the 32-bit build); in the Windows build
# the .exe runs under Wine ("wine.<name>").
function(project_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} ${PROJECT_GTEST_MAIN} ${PROJECT_GTEST})
  if(PROJECT_WINDOWS)
    set_property(GLOBAL APPEND PROPERTY PROJECT_WINE_TESTS "wine.${PROJECT_TEST_TAG}${name}|${name}|")
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${PROJECT_NATIVE_TAG}" DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT ${PROJECT_NATIVE_TIMEOUT})
  endif()
endfunction()

# A test case that cannot hold in the 32-bit native build (native32.<Suite>.<case>), and why: ctest
# lists it as not run (Disabled) and prints the reason at every run.
function(project_native32_exclusion test reason)
  if(PROJECT_NATIVE32)
    set_property(GLOBAL APPEND PROPERTY PROJECT_NATIVE32_EXCLUSIONS "${test}|${reason}")
  endif()
endfunction()

# A GoogleTest program that drives the real programs under Wine (Windows build only).
# It finds the programs next to itself in bin/. Runs one at a time: it owns the display.
function(project_e2e_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT PROJECT_WINDOWS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE e2e_driver ${arg_LIBS} ${PROJECT_GTEST_MAIN} ${PROJECT_GTEST})
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PROJECT_WINE_TESTS "e2e.${PROJECT_TEST_TAG}${name}|${name}|display")
endfunction()

# LICENCE_NAME and LICENCE_NOTICE (wide strings): the first line of LICENSE and its copyright line,
# for tests that hold the programs' own legal texts against it.
function(project_licence_definitions target)
  file(STRINGS ${PROJECT_ROOT}/LICENSE name LIMIT_COUNT 1)
  file(STRINGS ${PROJECT_ROOT}/LICENSE notice REGEX "^Copyright " LIMIT_COUNT 1)
  target_compile_definitions(${target} PRIVATE "LICENCE_NAME=L\"${name}\"" "LICENCE_NOTICE=L\"${notice}\"")
  set_property(DIRECTORY ${PROJECT_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_ROOT}/LICENSE)
endfunction()

# An end-to-end test program that a script runs in a setting the script makes (read-only folders,
# say) around a Wine session of its own: ctest runs `<script> <wine-session tool> <arch> <test exe>
# <program>` as e2e.<tag><name>, where <program> is a program of this build by target name; the
# script's exit code 77 reports the test skipped.
function(project_e2e_script_test name)
  cmake_parse_arguments(arg "" "SCRIPT;PROGRAM" "SOURCES;LIBS" ${ARGN})
  if(NOT PROJECT_WINDOWS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE e2e_driver ${arg_LIBS} ${PROJECT_GTEST_MAIN} ${PROJECT_GTEST})
  add_dependencies(${name} ${arg_PROGRAM})
  set_property(GLOBAL APPEND PROPERTY PROJECT_WINE_SCRIPT_TESTS
    "e2e.${PROJECT_TEST_TAG}${name}|${name}|${arg_SCRIPT}|${arg_PROGRAM}")
endfunction()

# Runs a Windows test program once more in a session of its own whose display has `depth` bits
# per pixel (8 for palette code), as ctest test wine.<target>.depth<depth>.
function(project_wine_depth_test target depth)
  if(PROJECT_WINDOWS)
    set_property(GLOBAL APPEND PROPERTY PROJECT_WINE_DEPTH_TESTS "${target}|${depth}")
  endif()
endfunction()

# Runs a Windows test program once more in a session of its own whose display has `dpi` pixels per
# inch, as ctest test <prefix>.<target>.dpi<dpi> (e2e or wine, as the program's other run), only its
# tests that match FILTER (a GoogleTest filter; all by default).
function(project_wine_dpi_test target dpi)
  cmake_parse_arguments(arg "" "FILTER" "" ${ARGN})
  if(PROJECT_WINDOWS)
    if(NOT arg_FILTER)
      set(arg_FILTER "*")
    endif()
    set_property(GLOBAL APPEND PROPERTY PROJECT_WINE_DPI_TESTS "${target}|${dpi}|${arg_FILTER}")
  endif()
endfunction()

# A benchmark program, built in both configurations; tools/bench runs every one.
function(project_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PROJECT_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Each Windows build writes the CTest entries for its .exe files; the native build's CTest
# includes them, so one ctest run covers native, Wine and end-to-end tests. Which Windows build
# runs is decided when ctest starts (tools/wine-session arch): win32 where 32-bit Wine runs here,
# and win64 always, unless PROJECT_WINE_ARCH names one of them.
function(project_write_wine_tests)
  if(NOT PROJECT_WINDOWS)
    set(PROJECT_WIN32_BUILD ${PROJECT_ROOT}/build/win32 CACHE PATH "The 32-bit Windows build whose tests ctest runs too")
    set(PROJECT_WIN64_BUILD ${PROJECT_ROOT}/build/win64 CACHE PATH "The 64-bit Windows build whose tests ctest runs too")
    if(NOT PROJECT_NATIVE32)  # its tests join the native build's run, which has these
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
        ${PROJECT_WIN32_BUILD}/wine_tests.cmake ${PROJECT_WIN64_BUILD}/wine_tests.cmake)
    endif()
    return()
  endif()
  set(arch ${PROJECT_WINDOWS_ARCH})
  set(tag ${PROJECT_TEST_TAG})
  set(session ${PROJECT_WINE_SESSION})
  set(tool ${PROJECT_ROOT}/tools/wine-session)
  set(out "# Generated by the ${arch} Windows build configuration.\n")
  string(APPEND out "execute_process(COMMAND \"${tool}\" arch OUTPUT_VARIABLE project_wine_arch OUTPUT_STRIP_TRAILING_WHITESPACE)\n")
  if(arch STREQUAL win32)
    string(APPEND out "if(EXISTS \"${CMAKE_BINARY_DIR}/bin\" AND project_wine_arch STREQUAL \"win32\")\n")
    string(APPEND out "message(\"Windows tests: wine.* and e2e.* run the 32-bit (i686) build under 32-bit Wine\")\n")
  else()
    string(APPEND out "if(EXISTS \"${CMAKE_BINARY_DIR}/bin\" AND NOT \"\$ENV{PROJECT_WINE_ARCH}\" STREQUAL \"win32\")\n")
    string(APPEND out "message(\"Windows tests: wine.x64.* and e2e.x64.* run the 64-bit (x86_64) build under 64-bit Wine\")\n")
  endif()
  set(start wine.${tag}start)
  set(stop wine.${tag}stop)
  set(fixture wine_${arch})
  string(APPEND out "add_test(${start} \"${tool}\" start \"${session}\" --arch ${arch})\n")
  string(APPEND out "set_tests_properties(${start} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 180)\n")
  string(APPEND out "add_test(${stop} \"${tool}\" stop \"${session}\")\n")
  string(APPEND out "set_tests_properties(${stop} PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)\n")
  get_property(entries GLOBAL PROPERTY PROJECT_WINE_TESTS)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 test_name)
    list(GET fields 1 target)
    list(GET fields 2 lock)
    string(APPEND out "add_test(${test_name} \"${tool}\" exec \"${session}\" \"${CMAKE_BINARY_DIR}/bin/${target}.exe\")\n")
    set(props "FIXTURES_REQUIRED ${fixture} TIMEOUT 600")
    if(lock)
      # Each build's session has a display of its own.
      string(APPEND props " RESOURCE_LOCK ${lock}_${arch}")
    endif()
    string(APPEND out "set_tests_properties(${test_name} PROPERTIES ${props})\n")
  endforeach()
  get_property(script_entries GLOBAL PROPERTY PROJECT_WINE_SCRIPT_TESTS)
  foreach(entry IN LISTS script_entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 test_name)
    list(GET fields 1 target)
    list(GET fields 2 script)
    list(GET fields 3 program)
    set(bin ${CMAKE_BINARY_DIR}/bin)
    string(APPEND out "add_test(${test_name} \"${script}\" \"${tool}\" ${arch} \"${bin}/${target}.exe\" \"${bin}/${program}.exe\")\n")
    string(APPEND out "set_tests_properties(${test_name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)\n")
  endforeach()
  get_property(depth_entries GLOBAL PROPERTY PROJECT_WINE_DEPTH_TESTS)
  foreach(entry IN LISTS depth_entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 target)
    list(GET fields 1 depth)
    set(test_name wine.${tag}${target}.depth${depth})
    string(APPEND out "add_test(${test_name} \"${tool}\" run --arch ${arch} --depth ${depth} -- wine \"${CMAKE_BINARY_DIR}/bin/${target}.exe\")\n")
    string(APPEND out "set_tests_properties(${test_name} PROPERTIES TIMEOUT 600)\n")
  endforeach()
  get_property(dpi_entries GLOBAL PROPERTY PROJECT_WINE_DPI_TESTS)
  foreach(entry IN LISTS dpi_entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 target)
    list(GET fields 1 dpi)
    list(GET fields 2 filter)
    set(test_name e2e.${tag}${target}.dpi${dpi})
    string(APPEND out "add_test(${test_name} \"${tool}\" run --arch ${arch} --dpi ${dpi} -- wine \"${CMAKE_BINARY_DIR}/bin/${target}.exe\" \"--gtest_filter=${filter}\")\n")
    string(APPEND out "set_tests_properties(${test_name} PROPERTIES TIMEOUT 600)\n")
  endforeach()
  string(APPEND out "endif()\n")
  file(WRITE ${CMAKE_BINARY_DIR}/wine_tests.cmake "${out}")
endfunction()

# A program icon drawn by tools/icongen (built with the build host's compiler): writes
# <binary dir>/icons/<design>.ico (48, 32 and 16 px, 32 bpp) at build time and puts that folder
# on <target>'s resource include path, so its .rc file can say `102 ICON "<design>.ico"`.
# Call it after add_executable so the .rc files already listed are rebuilt when the icon changes.
function(project_icon target design)
  if(NOT TARGET project_icongen)
    find_program(PROJECT_HOST_CXX NAMES c++ g++ REQUIRED)
    set(generator ${CMAKE_BINARY_DIR}/host/icongen)
    add_custom_command(OUTPUT ${generator}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
      COMMAND ${PROJECT_HOST_CXX} -std=c++20 -O2 -o ${generator} ${PROJECT_ROOT}/tools/icongen/icongen.cpp
      DEPENDS ${PROJECT_ROOT}/tools/icongen/icongen.cpp
      COMMENT "Building the icon generator with the host compiler"
      VERBATIM)
    add_custom_target(project_icongen DEPENDS ${generator})
    set_property(GLOBAL PROPERTY PROJECT_ICONGEN ${generator})
  endif()
  get_property(generator GLOBAL PROPERTY PROJECT_ICONGEN)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(icon ${folder}/${design}.ico)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${generator} ${design} ${icon}
    DEPENDS ${generator} project_icongen
    COMMENT "Drawing ${design}.ico"
    VERBATIM)
  add_custom_target(${target}_${design}_icon DEPENDS ${icon})
  add_dependencies(${target}_${design}_icon project_icongen)
  add_dependencies(${target} ${target}_${design}_icon)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${folder}>)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${icon})
    endif()
  endforeach()
endfunction()

# The program's manifest, <file>.in in its folder, with processorArchitecture set for this build
# (x86 or amd64): written to <binary dir>/manifest/<file>, where <target>'s .rc file finds it.
function(project_manifest target file)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/manifest)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${file}.in ${folder}/${file} @ONLY)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${folder}>)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.rc$")
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${folder}/${file})
    endif()
  endforeach()
endfunction()

# The 32-bit native build (build/native32) writes native32_tests.cmake, which the native build's
# CTest includes: its tests join the one ctest run as native32.*, run by tools/run32 (directly or
# under qemu-i386-static, decided when ctest starts).
function(project_write_native32_tests)
  if(PROJECT_WINDOWS)
    return()
  endif()
  if(NOT PROJECT_NATIVE32)
    set(PROJECT_NATIVE32_BUILD ${PROJECT_ROOT}/build/native32 CACHE PATH "The 32-bit native build whose tests ctest runs too")
    # Only tools/build-all makes that build; other native builds (tools/tsan) may run without it.
    set(tests ${PROJECT_NATIVE32_BUILD}/native32_tests.cmake)
    file(WRITE ${CMAKE_BINARY_DIR}/native32_include.cmake "if(EXISTS \"${tests}\")\n  include(\"${tests}\")\nendif()\n")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
      ${CMAKE_BINARY_DIR}/native32_include.cmake)
    return()
  endif()
  set(tool ${PROJECT_ROOT}/tools/run32)
  set(out "# Generated by the 32-bit native build configuration.\n")
  string(APPEND out "if(EXISTS \"${CMAKE_BINARY_DIR}/CTestTestfile.cmake\")\n")
  string(APPEND out "execute_process(COMMAND \"${tool}\" --describe OUTPUT_VARIABLE project_run32 OUTPUT_STRIP_TRAILING_WHITESPACE)\n")
  string(APPEND out "message(\"32-bit tests: native32.* run the cores as 32-bit x86 programs \${project_run32}\")\n")
  string(APPEND out "subdirs(\"${CMAKE_BINARY_DIR}\")\n")
  get_property(entries GLOBAL PROPERTY PROJECT_NATIVE32_EXCLUSIONS)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} test)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 reason)
    string(REPLACE "\"" "'" reason "${reason}")
    string(APPEND out "message(\"32-bit tests: native32.${test} does not run: ${reason}\")\n")
    string(APPEND out "set_tests_properties(native32.${test} PROPERTIES DISABLED TRUE)\n")
  endforeach()
  string(APPEND out "endif()\n")
  file(WRITE ${CMAKE_BINARY_DIR}/native32_tests.cmake "${out}")
endfunction()

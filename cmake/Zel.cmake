# Shared build rules: every binary goes to one directory so that libraries are
# found beside the program (RUNPATH $ORIGIN) in the build tree, and in the
# library directory next to the program's (RUNPATH $ORIGIN/../lib) when
# installed.
include(GNUInstallDirs)
set(ZEL_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZEL_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ZEL_BIN_DIR})
set(ZEL_RUNPATH "\$ORIGIN;\$ORIGIN/../lib")
file(RELATIVE_PATH ZEL_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(NOT ZEL_BIN_TO_LIB STREQUAL "../lib")
  list(APPEND ZEL_RUNPATH "\$ORIGIN/${ZEL_BIN_TO_LIB}")
endif()
set(CMAKE_BUILD_RPATH "${ZEL_RUNPATH}")
set(CMAKE_INSTALL_RPATH "${ZEL_RUNPATH}")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
add_link_options("LINKER:--enable-new-dtags")

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(ZEL_SANITIZE)
  # Also given to programs built against the installed tree by its test.
  set(ZEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${ZEL_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEL_FUZZ needs clang (CXX=clang++)")
  endif()
  # Any sanitizer report ends the run as a crash, so a fuzz run that reaches
  # undefined behaviour fails instead of carrying on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# zel_library(NAME name EXPORTS file.map SOURCES ... [LIBS ...])
# A shared library whose dynamic symbol table holds exactly the names of its
# linker version script.  Quorvane::name names it in the tree as in the
# installed package.
function(zel_library)
  cmake_parse_arguments(A "" "NAME;EXPORTS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${A_NAME} SHARED ${A_SOURCES})
  add_library(Quorvane::${A_NAME} ALIAS ${A_NAME})
  target_include_directories(${A_NAME} PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include;${A_INCLUDES}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quorvane>")
  if(A_EXPORTS)
    cmake_path(ABSOLUTE_PATH A_EXPORTS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE map)
    target_link_options(${A_NAME} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${A_NAME} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  if(A_LIBS)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  endif()
endfunction()

# zel_test(NAME name SOURCES ... [LIBS ...] [GUI]) — a GoogleTest binary run by CTest.
# GUI tests run on the offscreen platform.
function(zel_test)
  if(NOT ZEL_TESTS OR ZEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include ${A_INCLUDES})
  target_link_libraries(${A_NAME} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${A_LIBS} ${CMAKE_DL_LIBS} Threads::Threads)
  set(env "ZEL_BIN_DIR=${ZEL_BIN_DIR}" "ZEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(A_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # The environment rides on the emulator command, which gtest_discover_tests
  # uses both to list the tests and to run each one.
  set_property(TARGET ${A_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# zel_bench(NAME name SOURCES ... [LIBS ...]) — a Google Benchmark binary (not run by CTest).
function(zel_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include ${A_INCLUDES})
  target_link_libraries(${A_NAME} PRIVATE benchmark::benchmark ${A_LIBS} ${CMAKE_DL_LIBS} Threads::Threads)
endfunction()

# zel_fuzz(NAME name SOURCES ... [LIBS ...])
# Under ZEL_FUZZ a libFuzzer binary; otherwise the same entry point driven over
# the seed corpus fuzz/corpus/<name> as a CTest regression.
function(zel_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(ZEL_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET fuzz_all)
      add_custom_target(fuzz_all)
    endif()
    add_dependencies(fuzz_all ${A_NAME})
  else()
    if(NOT ZEL_TESTS)
      return()
    endif()
    add_executable(${A_NAME} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${A_NAME})
    add_test(NAME ${A_NAME}.replay COMMAND ${A_NAME} ${corpus})
    set_tests_properties(${A_NAME}.replay PROPERTIES
      ENVIRONMENT "ZEL_BIN_DIR=${ZEL_BIN_DIR};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
      TIMEOUT 120)
  endif()
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/include ${A_INCLUDES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ${CMAKE_DL_LIBS} Threads::Threads)
endfunction()

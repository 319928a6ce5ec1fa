# Settings shared by every target of the project.
if(WIN32)
  # The Windows zip holds the programs, their manuals and the README side by
  # side in one folder.
  set(CMAKE_INSTALL_BINDIR . CACHE PATH "Programs, relative to the install prefix")
endif()
include(GNUInstallDirs)
include(CTest)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(CAISSON_WINDOW "Build the Qt desktop program caisson" ON)
option(CAISSON_BENCHMARKS "Build the Google Benchmark programs" ON)
option(CAISSON_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CAISSON_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# Link this to every target: language level and warnings in one place.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic)

if(CAISSON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CAISSON_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CAISSON_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Everything is instrumented for coverage and checked by the sanitizers;
  # only the fuzz targets themselves link libFuzzer's main (caisson_add_fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

# caisson_add_fuzzer(NAME SOURCES ... LIBRARIES ... SEEDS dir): a libFuzzer
# program, built by the target "fuzzers". scripts/fuzz finds each one through
# fuzzers/NAME.txt in the build folder: the program's path on the first line,
# its seed corpus folder on the second.
function(caisson_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SEEDS" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} project_options)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/fuzzers/${name}.txt"
       CONTENT "$<TARGET_FILE:${name}>\n${CMAKE_CURRENT_SOURCE_DIR}/${arg_SEEDS}\n")
endfunction()

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

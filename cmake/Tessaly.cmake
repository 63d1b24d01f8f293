# Shared build settings and helpers for every target of the project.

find_package(PkgConfig REQUIRED)

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(TESSALY_WERROR)
  add_compile_options(-Werror)
endif()

if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=${TESSALY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TESSALY_SANITIZE})
  add_compile_definitions(TESSALY_SANITIZED=1)
  # Sanitizer instrumentation defeats GCC's flow analysis and makes this warning fire
  # inside the standard library (std::regex); the plain build keeps it as an error.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# Imported targets for the system libraries the platform layer stands on. Only
# platform/ and tools/ link them; the system's own code never does.
function(tessaly_find_pkg name)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endfunction()

# tessaly_library(NAME SOURCES ... [LIBS ...]): one static library per folder.
function(tessaly_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# tessaly_test(NAME SOURCES ... [LIBS ...] [LABELS ...]): one GoogleTest executable,
# registered case by case with ctest. Tests run from a scratch folder of their own.
function(tessaly_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # The ThreadSanitizer pass exists for the threaded tests alone; building the rest there costs minutes.
  if(TESSALY_SANITIZE MATCHES "thread" AND NOT "threaded" IN_LIST ARG_LABELS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # A list-valued property does not survive gtest_discover_tests' PROPERTIES (the environment's
  # separators split it, an empty label list shifts the pairs): both are set on the discovered
  # tests by a file of our own that ctest reads after the discovered list.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT \"TESSALY_BUNDLE=${TESSALY_RESOURCES_DIR};SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen\"\n"
    "    LABELS \"${ARG_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

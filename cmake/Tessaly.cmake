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

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# tessaly_include_root(TARGET HEADERS...): gives TARGET an include root of its own in the build
# tree that holds links to the listed headers of its folder alone, under the path they are
# included by ("Sound/Engine/TSSampler.h" for src/Sound/Engine, "audio/io/..." for
# platform/audio/io), and records TARGET as their owner. Every header of such a folder must have
# exactly one owner (tessaly_check_header_owners), so a header is seen only by its own target and
# the targets that link it: an include that points the wrong way does not compile.
function(tessaly_include_root target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^(platform|src)/" "" include_path "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${include_path})
  foreach(header ${ARGN})
    get_filename_component(header ${header} ABSOLUTE)
    get_filename_component(header_folder ${header} DIRECTORY)
    if(NOT header_folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      message(FATAL_ERROR "${target} lists ${header}, which is not in its folder ${folder}")
    endif()
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${include_path}/${header_name} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY TESSALY_OWNERS_OF_${header} ${target})
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  set_property(GLOBAL APPEND PROPERTY TESSALY_HEADER_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# tessaly_library(NAME SOURCES ... [HEADERS ...] [LIBS ...]): the one static library of its
# folder. It owns the header of each listed source (X.cpp brings X.h) and the header-only files
# listed under HEADERS. Its layer is its folder's (cmake/Layers.cmake); the library graph test
# holds every link to the layers.
function(tessaly_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  tessaly_layer_of(${folder} layer)
  if("${layer}" STREQUAL "")
    message(FATAL_ERROR "${name}: the folder ${folder} has no layer in cmake/Layers.cmake")
  endif()
  get_property(other GLOBAL PROPERTY TESSALY_LIBRARY_OF_${folder})
  if(other)
    message(FATAL_ERROR "${folder} holds two libraries, ${other} and ${name}: give the second a sub-folder of its own")
  endif()
  set_property(GLOBAL PROPERTY TESSALY_LIBRARY_OF_${folder} ${name})

  add_library(${name} STATIC ${ARG_SOURCES} ${ARG_HEADERS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set(headers ${ARG_HEADERS})
  foreach(source ${ARG_SOURCES})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(NOT header STREQUAL source AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  tessaly_include_root(${name} ${headers})

  set_property(GLOBAL APPEND PROPERTY TESSALY_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY TESSALY_LIBRARY_FOLDER_${name} ${folder})
endfunction()

# Fails configuration when a header in a folder with an include root has no owner or more than one.
function(tessaly_check_header_owners)
  get_property(folders GLOBAL PROPERTY TESSALY_HEADER_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  set(faults "")
  foreach(folder ${folders})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header ${headers})
      get_property(found GLOBAL PROPERTY TESSALY_OWNERS_OF_${header})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
      list(LENGTH found count)
      if(count EQUAL 0)
        list(APPEND faults "${name} has no owner: list it under HEADERS, or its source, in one library")
      elseif(count GREATER 1)
        list(JOIN found " and " both)
        list(APPEND faults "${name} is owned by ${both}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Headers need exactly one owning library:\n  ${text}")
  endif()
endfunction()

# Writes the library graph, one library a line ("name folder: dependencies"), for the test that
# holds every link to the layers of cmake/Layers.cmake.
function(tessaly_write_library_graph file)
  get_property(libraries GLOBAL PROPERTY TESSALY_LIBRARIES)
  set(text "")
  foreach(library ${libraries})
    get_property(folder GLOBAL PROPERTY TESSALY_LIBRARY_FOLDER_${library})
    get_target_property(links ${library} LINK_LIBRARIES)
    set(dependencies "")
    foreach(link ${links})
      if(link IN_LIST libraries)
        list(APPEND dependencies ${link})
      endif()
    endforeach()
    list(JOIN dependencies " " dependencies)
    string(APPEND text "${library} ${folder}: ${dependencies}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# tessaly_test(NAME SOURCES ... [LIBS ...] [LABELS ...]): one GoogleTest executable,
# registered case by case with ctest. Tests run from a scratch folder of their own.
function(tessaly_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests share their fixtures by path from the source root ("tests/foundation/...").
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The ThreadSanitizer pass exists for the threaded tests alone; building the rest there costs
  # minutes. The target still exists (out of the default build) so folders may refer to it.
  if(TESSALY_SANITIZE MATCHES "thread" AND NOT "threaded" IN_LIST ARG_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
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

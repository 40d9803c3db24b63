# The product ships twice from one tree: a Windows/AAX build and a macOS/VST3 build. Here both are Linux
# libraries, vardek_windows and vardek_macos, built from the same sources with one definition telling them apart.
# Folders contribute sources with vardek_add_sources(); the libraries are made once every folder has spoken.

set(VARDEK_FLAVOURS windows macos)

function(_vardek_flavours_of scope out)
  if(scope STREQUAL "BOTH")
    set(${out} ${VARDEK_FLAVOURS} PARENT_SCOPE)
  elseif(scope STREQUAL "WINDOWS")
    set(${out} windows PARENT_SCOPE)
  elseif(scope STREQUAL "MACOS")
    set(${out} macos PARENT_SCOPE)
  else()
    message(FATAL_ERROR "scope must be BOTH, WINDOWS or MACOS, not '${scope}'")
  endif()
endfunction()

# vardek_add_sources(BOTH|WINDOWS|MACOS file...)
function(vardek_add_sources scope)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE files)
  _vardek_flavours_of(${scope} flavours)
  foreach(flavour IN LISTS flavours)
    set_property(GLOBAL APPEND PROPERTY VARDEK_SOURCES_${flavour} ${files})
  endforeach()
endfunction()

# vardek_link_libraries(BOTH|WINDOWS|MACOS library...): libraries a folder builds itself (generated code, say)
# that the flavour libraries link.
function(vardek_link_libraries scope)
  _vardek_flavours_of(${scope} flavours)
  foreach(flavour IN LISTS flavours)
    set_property(GLOBAL APPEND PROPERTY VARDEK_LINKS_${flavour} ${ARGN})
  endforeach()
endfunction()

function(vardek_create_flavour_libraries)
  foreach(flavour IN LISTS VARDEK_FLAVOURS)
    get_property(sources GLOBAL PROPERTY VARDEK_SOURCES_${flavour})
    get_property(links GLOBAL PROPERTY VARDEK_LINKS_${flavour})
    if(sources)
      add_library(vardek_${flavour} STATIC ${sources})
      string(TOUPPER ${flavour} upper)
      target_compile_definitions(vardek_${flavour} PUBLIC VARDEK_FLAVOUR_${upper}=1)
      target_include_directories(vardek_${flavour} PUBLIC ${PROJECT_SOURCE_DIR})
      target_link_libraries(vardek_${flavour} PUBLIC vardek_engine nlohmann_json::nlohmann_json ${links})
    endif()
  endforeach()
endfunction()

# vardek_add_flavoured_test(name source...): one GoogleTest executable per flavour, name_windows and name_macos.
function(vardek_add_flavoured_test name)
  foreach(flavour IN LISTS VARDEK_FLAVOURS)
    add_executable(${name}_${flavour} ${ARGN})
    target_link_libraries(${name}_${flavour} PRIVATE vardek_${flavour} vardek_test_main GTest::gmock)
    gtest_discover_tests(${name}_${flavour} TEST_PREFIX "${flavour}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${VARDEK_TEST_TIMEOUT})
  endforeach()
endfunction()

# vardek_add_test(name source... LIBS lib...): one GoogleTest executable.
function(vardek_add_test name)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} vardek_test_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${VARDEK_TEST_TIMEOUT})
endfunction()

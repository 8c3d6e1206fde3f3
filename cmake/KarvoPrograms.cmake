# karvo_add_programs: one executable per source file matching a glob, for every kind of small
# program the project builds by the dozen (tests, benchmarks, fuzz targets). Tests are registered
# with CTest under the executable's name.
#
#   karvo_add_programs(
#     PREFIX engine_                    # target name = PREFIX + file name without extension
#     GLOB ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp
#     [TEST]                            # register each with CTest
#     [OUTPUT_DIRECTORY dir]            # where the executables go
#     [SOURCES extra.cpp ...]           # compiled into every one of them
#     [LIBRARIES lib ...]
#     [DEFINITIONS NAME="value" ...]
#     [LINK_OPTIONS option ...]
#     [DEPENDS target ...]              # built before them (a program a test runs)
#     [ENVIRONMENT VAR=value ...]       # set when CTest runs them
#     [TIMEOUT seconds])
function(karvo_add_programs)
  cmake_parse_arguments(ARG "TEST" "PREFIX;GLOB;OUTPUT_DIRECTORY;TIMEOUT"
    "SOURCES;LIBRARIES;DEFINITIONS;LINK_OPTIONS;DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_GLOB})
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(target ${ARG_PREFIX}${name})
    add_executable(${target} ${source} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    if(ARG_DEFINITIONS)
      target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_LINK_OPTIONS)
      target_link_options(${target} PRIVATE ${ARG_LINK_OPTIONS})
    endif()
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    if(ARG_OUTPUT_DIRECTORY)
      set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
    endif()
    if(ARG_TEST)
      add_test(NAME ${target} COMMAND ${target})
      if(ARG_ENVIRONMENT)
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
      endif()
      if(ARG_TIMEOUT)
        set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
      endif()
    endif()
  endforeach()
endfunction()

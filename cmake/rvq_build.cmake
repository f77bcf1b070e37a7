# What the main build (CMakeLists.txt) and the fuzz build (tests/fuzz/)
# share: the language level, the warnings (errors with RVQ_WERROR), and the
# one-library-per-folder rule the folders' CMakeLists.txt call. Include it
# after project() and the options.

get_filename_component(RVQ_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wpedantic
                    -Wnon-virtual-dtor -Woverloaded-virtual)
if(RVQ_WERROR)
  add_compile_options(-Werror)
endif()

# One library per folder: every .cpp except *_test.cpp and main.cpp. With
# RVQ_TESTS the folder's *_test.cpp files become one test executable,
# <name>_tests, run through CTest.
function(rvq_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${tests})
  foreach(x ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${RVQ_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(RVQ_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      RVQ_BIN_DIR="${CMAKE_BINARY_DIR}/bin" RVQ_SOURCE_DIR="${RVQ_ROOT}")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# Compresses a file at configure time as Debian wants it (gzip -9n: no name
# or time stamp inside, so the same input gives the same bytes).
function(rvq_gzip from to)
  get_filename_component(dir ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${from} failed")
  endif()
endfunction()

# One library per source folder. A folder with no compiled sources yet becomes
# an INTERFACE library so that dependants can link it all the same. EXCLUDE
# names files of the folder that belong to a program instead.
function(yrb_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${dir}/${excluded}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${YRB_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per test folder, its cases registered with CTest one by one.
# ON_BENCH runs the program on the simulated unit (sim/bench), for listing
# its cases as well as for running each one; those cases carry the label
# "bench" and count as skipped where the machine refuses namespaces.
function(yrb_test_folder name dir)
  cmake_parse_arguments(ARG "ON_BENCH" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  add_dependencies(${name} yrb_runtime)
  target_compile_options(${name} PRIVATE ${YRB_WARNINGS})
  target_compile_definitions(${name} PRIVATE YRB_DATA_FOLDER="${YRB_DATA_FOLDER}")
  target_link_libraries(${name} PRIVATE yrb_test_support ${ARG_DEPS})
  # The program starts once for every case. Linked at a fixed address it
  # starts without the hundreds of thousands of relocations the sanitizers'
  # data would need in a position-independent one.
  target_link_options(${name} PRIVATE -no-pie)
  set(properties TIMEOUT 300)
  if(ARG_ON_BENCH)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${YRB_BENCH};--data;${YRB_DATA_FOLDER};--")
    list(APPEND properties LABELS bench SKIP_RETURN_CODE 77)
  endif()
  # Listing the cases runs the program (on the bench, where it has to start
  # the namespaces first): a loaded two-core machine needs minutes, not the
  # default five seconds.
  set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600)
  gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties})
endfunction()

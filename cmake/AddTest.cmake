# project_add_test(NAME SOURCES ... LIBS ... [GUI] [QTEST] [ENV VAR=VALUE ...] [DEPENDS PROGRAM ...]):
# one GoogleTest program, registered with CTest.
# GUI and QTEST programs carry the "gui" label so the test script runs them under Xvfb;
# QTEST programs bring their own main (QTEST_MAIN) instead of GoogleTest's.
# ENV sets the test's environment. DEPENDS names programs the test runs: each is built first
# and its path reaches the test as the macro PROGRAM_BINARY (ramivue gives RAMIVUE_BINARY).
function(project_add_test name)
  cmake_parse_arguments(T "GUI;QTEST" "" "SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  project_warnings(${name})
  if(T_QTEST)
    target_link_libraries(${name} PRIVATE ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(T_GUI OR T_QTEST)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 300)
  else()
    set_tests_properties(${name} PROPERTIES LABELS engine TIMEOUT 300)
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  foreach(program IN LISTS T_DEPENDS)
    string(TOUPPER "${program}_BINARY" macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
endfunction()

# Trees of many thousand entries are made in memory where the machine has a memory file system:
# on a disk, removing them costs far more than the walks they test. Pass as ENV ${tmpfs_env}.
set(tmpfs_env "")
if(EXISTS /dev/shm)
  set(tmpfs_env TMPDIR=/dev/shm)
endif()

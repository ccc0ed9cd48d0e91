# Read by ctest after the discovered tests of desktop_binary_tests are defined.
if(desktop_binary_tests_TESTS)
  set_tests_properties(${desktop_binary_tests_TESTS} PROPERTIES LABELS "x11;e2e")
endif()

# The executable's resources (version information, icon group 32512, manifest) as an object
# library: a program that links tandrel_resources carries them.
enable_language(RC)
add_library(tandrel_resources OBJECT ${CMAKE_SOURCE_DIR}/res/windows/tandrel.rc)
target_include_directories(tandrel_resources PRIVATE ${CMAKE_SOURCE_DIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/windows/tandrel.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/icons/icon.ico;${CMAKE_SOURCE_DIR}/res/windows/tandrel.manifest")

# tandrel_resource_test(name target): a test that reads the resources back from the target's
# file on the build machine (scripts/check-resources.py, Debian's python3 with pefile).
function(tandrel_resource_test name target)
  find_program(TANDREL_HOST_PYTHON python3 HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_test(NAME ${name}
           COMMAND ${TANDREL_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/check-resources.py
                   $<TARGET_FILE:${target}>)
endfunction()

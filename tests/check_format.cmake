# Every C++ source of the project laid out as .clang-format says, checked by
# `clang-format --dry-run --Werror` (nothing is rewritten). The sources are
# found when the check runs, so a file added since the tree was configured
# is checked too.
#   cmake -DSOURCE_DIR=<top of the source> -DCLANG_FORMAT=<program> -P check_format.cmake
set(sources)
foreach(folder app render platform packaging tests bench)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                RESULT_VARIABLE result ERROR_VARIABLE problems)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "not laid out as .clang-format says (clang-format -i <file> fixes it):\n"
                      "${problems}")
endif()
message(STATUS "${count} sources laid out as .clang-format says")

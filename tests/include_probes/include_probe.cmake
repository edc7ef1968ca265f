# One seam between libraries, tried with the compiler: a unit with only
# SEAM's include folders must not reach HEADER, while one with REACH's
# folders (a consumer allowed to see it) must, so that a failure proves the
# seam and not a broken probe.
#   cmake -DCOMPILER=<c++> -DHEADER=<name.h> -DSEAM=<dir|dir...> -DREACH=<dir|dir...>
#         -DWORK=<folder> -P include_probe.cmake
foreach(variable COMPILER HEADER SEAM REACH WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "include_probe.cmake needs -D${variable}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
string(MAKE_C_IDENTIFIER "${HEADER}" unit)
set(source "${WORK}/${unit}.cpp")
file(WRITE "${source}" "#include \"${HEADER}\"\n")

function(compile_with folders outcome output)
  string(REPLACE "|" ";" folders "${folders}")
  set(flags)
  foreach(folder IN LISTS folders)
    if(folder)
      list(APPEND flags "-I${folder}")
    endif()
  endforeach()
  execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${source}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${outcome} ${result} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile_with("${REACH}" reached reach_output)
if(NOT reached EQUAL 0)
  message(FATAL_ERROR "the probe itself is broken: ${HEADER} does not compile where it may be "
                      "included:\n${reach_output}")
endif()
compile_with("${SEAM}" crossed seam_output)
string(REGEX REPLACE "([.+])" "\\\\\\1" header_pattern "${HEADER}")
if(crossed EQUAL 0)
  message(FATAL_ERROR "the seam is open: ${HEADER} compiles behind it")
elseif(NOT seam_output MATCHES "[ ']${header_pattern}(: No such file or directory|' file not found)")
  message(FATAL_ERROR "${HEADER} failed behind the seam, but not for want of the header:\n"
                      "${seam_output}")
endif()
message(STATUS "${HEADER} is out of reach behind the seam, and compiles where it may be included")

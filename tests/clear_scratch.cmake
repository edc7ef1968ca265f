# cmake -DSCRATCH=<folder> -P clear_scratch.cmake
# Ends the wineserver of every Wine session left in the scratch folder (with
# it, every Wine process of that prefix), then removes the folder.
file(GLOB sessions LIST_DIRECTORIES true "${SCRATCH}/wine-*")
foreach(session IN LISTS sessions)
  if(IS_DIRECTORY "${session}/prefix")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${session}/prefix" "TMPDIR=${session}/tmp"
              wineserver -k
      TIMEOUT 30 RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    message(STATUS "ended what was left of ${session}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")

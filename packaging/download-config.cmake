# What `cpack --preset windows` reads: the Windows build's own CPack
# configuration, once there is a Windows build to pack. A fresh clone has
# none, and CPack alone would only say that no generator was specified.
set(tree "${CMAKE_CURRENT_LIST_DIR}/../build/windows")
if(NOT EXISTS "${tree}/CPackConfig.cmake" OR NOT EXISTS "${tree}/app/quorvell.exe")
  message(FATAL_ERROR "There is no Windows build in build/windows to pack yet: run "
                      "`cmake --workflow --preset windows-download` first, which configures, "
                      "builds and packs it in one go.")
endif()
include("${tree}/CPackConfig.cmake")

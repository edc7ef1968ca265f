# Cross-building the 32-bit Windows program with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QUORVELL_MINGW_TRIPLE i686-w64-mingw32)
# Said plainly, rather than as CMake's "not a full path and was not found".
find_program(QUORVELL_MINGW_CXX ${QUORVELL_MINGW_TRIPLE}-g++)
if(NOT QUORVELL_MINGW_CXX)
  message(FATAL_ERROR "MinGW-w64's compiler for 32-bit Windows (${QUORVELL_MINGW_TRIPLE}-g++) is "
                      "not installed. scripts/download.sh installs it and builds the download; "
                      "scripts/install-deps.sh build download installs it alone.")
endif()
set(CMAKE_C_COMPILER ${QUORVELL_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVELL_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${QUORVELL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVELL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The executable's icon, quorvell.ico, is made from the program's own frame
# by the icon maker (packaging/icon), which runs the program on the headless
# stand-in. The Windows build never compiles the stand-in, so a cross build
# makes the maker in a tree of its own with the host's compiler (the
# source's QUORVELL_ICON_ONLY configuration) and runs it there. Defines
# QUORVELL_WINDOWS_ICON_DIR (the folder with quorvell.ico) and the target
# quorvell_icon that makes it.
set(QUORVELL_ICON_DIR "" CACHE PATH
    "Folder with a quorvell.ico made by a Linux build (build/native/icon); empty: make it here")

if(QUORVELL_ICON_DIR)
  if(NOT EXISTS "${QUORVELL_ICON_DIR}/quorvell.ico")
    message(FATAL_ERROR "QUORVELL_ICON_DIR (${QUORVELL_ICON_DIR}) holds no quorvell.ico")
  endif()
  set(QUORVELL_WINDOWS_ICON_DIR "${QUORVELL_ICON_DIR}")
  add_custom_target(quorvell_icon)
elseif(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(maker_tree ${CMAKE_BINARY_DIR}/icon-maker)
  set(maker ${maker_tree}/packaging/icon/quorvell_icon_maker)
  set(QUORVELL_WINDOWS_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
  # Its output is logged in the tree and shown only when it fails.
  ExternalProject_Add(quorvell_icon_maker
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${maker_tree}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUORVELL_ICON_ONLY=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target quorvell_icon_maker
    BUILD_BYPRODUCTS ${maker}
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  # Built again when anything it is made of changes, so that a change to the
  # program or the stand-in reaches the icon, and left alone otherwise. (A
  # source added since this tree was configured counts once the tree is
  # configured again.)
  file(GLOB_RECURSE maker_sources
       ${PROJECT_SOURCE_DIR}/app/* ${PROJECT_SOURCE_DIR}/render/*
       ${PROJECT_SOURCE_DIR}/platform/* ${PROJECT_SOURCE_DIR}/packaging/icon/*)
  ExternalProject_Add_StepDependencies(quorvell_icon_maker build ${maker_sources}
                                       ${PROJECT_SOURCE_DIR}/CMakeLists.txt)
  add_custom_command(OUTPUT ${QUORVELL_WINDOWS_ICON_DIR}/quorvell.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVELL_WINDOWS_ICON_DIR}
    COMMAND ${maker} ${QUORVELL_WINDOWS_ICON_DIR}
    DEPENDS ${maker}
    COMMENT "Making the icon from the program's own frame")
  add_custom_target(quorvell_icon DEPENDS ${QUORVELL_WINDOWS_ICON_DIR}/quorvell.ico)
else()
  message(FATAL_ERROR "The icon is made by a Linux build of the icon maker: build the native "
                      "preset there and give its build/native/icon folder as QUORVELL_ICON_DIR")
endif()

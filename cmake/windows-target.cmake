# Settings of the project's Windows build, as two targets: whatever is
# compiled for Windows links quorvell_windows_code (through quorvell_render,
# or directly), and every Windows executable links quorvell_windows_executable.

if(MSVC)
  set(QUORVELL_D3DX9_LIBRARY d3dx9 CACHE STRING "D3DX 9 import library (d3dx9.lib of an SDK whose D3DX is release 41)")
  set(QUORVELL_DXSDK_DIR "$ENV{DXSDK_DIR}" CACHE PATH "DirectX SDK with D3DX 9 release 41")
else()
  set(QUORVELL_D3DX9_LIBRARY d3dx9_41 CACHE STRING "D3DX 9 import library")
endif()

add_library(quorvell_windows_code INTERFACE)
if(MSVC)
  # No min and max macros from <windows.h>; the C library's plain functions
  # without deprecation warnings.
  target_compile_definitions(quorvell_windows_code INTERFACE NOMINMAX _CRT_SECURE_NO_WARNINGS)
  if(QUORVELL_DXSDK_DIR)
    target_include_directories(quorvell_windows_code INTERFACE "${QUORVELL_DXSDK_DIR}/Include")
    target_link_directories(quorvell_windows_code INTERFACE "${QUORVELL_DXSDK_DIR}/Lib/x86")
  endif()
else()
  # SSE arithmetic keeps float sums rounded to single precision at every step.
  target_compile_options(quorvell_windows_code INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-msse2 -mfpmath=sse -Wall -Wextra>)
endif()

add_library(quorvell_windows_executable INTERFACE)
target_link_libraries(quorvell_windows_executable INTERFACE quorvell_windows_code)
if(MSVC)
  # The program carries its own manifest resource; the linker must not add one.
  target_link_options(quorvell_windows_executable INTERFACE /MANIFEST:NO /DYNAMICBASE /NXCOMPAT)
else()
  # Fully static runtime support so no MinGW DLL is needed on the target.
  target_link_options(quorvell_windows_executable INTERFACE -static -static-libgcc
                      -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat $<$<CONFIG:Release>:-s>)

  # Some MinGW-w64 toolchains link a default-manifest.o into every executable,
  # which would give a second RT_MANIFEST beside ours. Where it exists, link
  # with specs that leave it out.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=default-manifest.o
                  OUTPUT_VARIABLE default_manifest OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${default_manifest}" AND EXISTS "${default_manifest}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE specs)
    string(REPLACE "%{!shared:%:if-exists(default-manifest.o%s)}" "" specs "${specs}")
    set(specs_file ${CMAKE_BINARY_DIR}/no-default-manifest.specs)
    file(WRITE ${specs_file} "${specs}")
    target_link_options(quorvell_windows_executable INTERFACE -specs=${specs_file})
  endif()

  # Linked by LLVM's linker in MinGW mode, which fills the load configuration
  # directory from the image's structure (GNU ld 2.40 leaves it empty). GCC
  # runs the linker its driver file's "*linker" entry names; -fuse-ld=lld
  # cannot be used, as a GCC configured with one linker (Debian's) runs that
  # one whatever it says.
  # No linker plugin: GCC's is for GNU ld, and the build has no LTO. These
  # entries come after any above, so that theirs do not name collect2 again.
  find_program(QUORVELL_LLD ld.lld REQUIRED DOC "LLVM's linker (Debian package lld)")
  set(lld_specs ${CMAKE_BINARY_DIR}/lld-linker.specs)
  file(WRITE ${lld_specs} "*linker:\n${QUORVELL_LLD}\n\n")
  # What GNU ld gave the image before stays: a 2 MiB stack, subsystem and OS
  # version 4.0 (the window frame metrics Windows gives such a program), and
  # no Terminal Server flag.
  target_link_options(quorvell_windows_executable INTERFACE -specs=${lld_specs}
    -fno-use-linker-plugin -Wl,--stack=0x200000,--disable-tsaware
    -Wl,--major-os-version=4,--minor-os-version=0
    -Wl,--major-subsystem-version=4,--minor-subsystem-version=0)
endif()

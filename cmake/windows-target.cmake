# Settings shared by every Windows executable of the project.

if(MSVC)
  set(QUORVELL_D3DX9_LIBRARY d3dx9 CACHE STRING "D3DX 9 import library (d3dx9.lib of an SDK whose D3DX is release 41)")
  set(QUORVELL_DXSDK_DIR "$ENV{DXSDK_DIR}" CACHE PATH "DirectX SDK with D3DX 9 release 41")
  # No min and max macros from <windows.h>; the C library's plain functions
  # without deprecation warnings.
  add_compile_definitions(NOMINMAX _CRT_SECURE_NO_WARNINGS)
  if(QUORVELL_DXSDK_DIR)
    include_directories("${QUORVELL_DXSDK_DIR}/Include")
    link_directories("${QUORVELL_DXSDK_DIR}/Lib/x86")
  endif()
else()
  set(QUORVELL_D3DX9_LIBRARY d3dx9_41 CACHE STRING "D3DX 9 import library")
endif()

function(quorvell_windows_executable target)
  if(MSVC)
    # The program carries its own manifest resource; the linker must not add one.
    target_link_options(${target} PRIVATE /MANIFEST:NO /DYNAMICBASE /NXCOMPAT)
  else()
    # Fully static runtime support so no MinGW DLL is needed on the target.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--dynamicbase -Wl,--nxcompat $<$<CONFIG:Release>:-s>)
    if(QUORVELL_NO_DEFAULT_MANIFEST_SPECS)
      target_link_options(${target} PRIVATE -specs=${QUORVELL_NO_DEFAULT_MANIFEST_SPECS})
    endif()
  endif()
endfunction()

if(NOT MSVC)
  # SSE arithmetic keeps float sums rounded to single precision at every step.
  add_compile_options(-msse2 -mfpmath=sse -Wall -Wextra)
endif()

# Some MinGW-w64 toolchains link a default-manifest.o into every executable,
# which would give a second RT_MANIFEST beside ours. Where it exists, link with
# specs that leave it out.
if(NOT MSVC)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=default-manifest.o
                  OUTPUT_VARIABLE default_manifest OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${default_manifest}" AND EXISTS "${default_manifest}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE specs)
    string(REPLACE "%{!shared:%:if-exists(default-manifest.o%s)}" "" specs "${specs}")
    set(specs_file ${CMAKE_BINARY_DIR}/no-default-manifest.specs)
    file(WRITE ${specs_file} "${specs}")
    set(QUORVELL_NO_DEFAULT_MANIFEST_SPECS ${specs_file})
  endif()
endif()

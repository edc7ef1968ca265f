# The web build: Debian's emscripten (3.1.6) for wasm32. Its system libraries
# come prebuilt with the package, in its own cache, which the package keeps
# read-only (FROZEN_CACHE): nothing is built or written there.
find_program(QUORVELL_EMCC emcc REQUIRED)
get_filename_component(QUORVELL_EMCC "${QUORVELL_EMCC}" REALPATH)
get_filename_component(QUORVELL_EMSCRIPTEN_ROOT "${QUORVELL_EMCC}" DIRECTORY)
include("${QUORVELL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# The link runs emscripten's JavaScript optimiser under node, which finds
# Debian's acorn only through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The SSE2 intrinsics of the device map onto WebAssembly's SIMD.
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -msse2 -mbulk-memory")

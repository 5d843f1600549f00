# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread and the
# framework's threads work). Static third-party libraries come from QUILLON_MINGW_PREFIX, where
# scripts/install-windows-deps.sh builds them; test programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR ${mingw_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "")

get_filename_component(quillon_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(QUILLON_MINGW_PREFIX "${quillon_source_root}/build/mingw-deps" CACHE PATH
    "Where the static Windows builds of libpng and libjpeg are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLON_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} "${QUILLON_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only static archives: the deliverables must not depend on third-party DLLs. (The platform
# files set the library suffixes after this file, so each library is told on its own.)
set(ZLIB_USE_STATIC_LIBS ON)
set(ZLIB_LIBRARY /usr/${mingw_triple}/lib/libz.a CACHE FILEPATH "")

# Every program, test programs included, carries the compiler's run-time, so Wine needs no DLLs
# from the cross compiler.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

set(CMAKE_CROSSCOMPILING_EMULATOR "${quillon_source_root}/scripts/wine-run.sh")

# Debian's JUCE package is a host package: its CMake files and juceaide serve the cross build too.
if(NOT JUCE_DIR)
    file(GLOB quillon_juce_dirs /usr/lib/*-linux-gnu/cmake/JUCE-*)
    list(GET quillon_juce_dirs 0 quillon_juce_dir)
    set(JUCE_DIR "${quillon_juce_dir}" CACHE PATH "Debian's JUCE CMake package")
endif()

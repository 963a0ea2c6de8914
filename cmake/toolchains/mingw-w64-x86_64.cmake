# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the variant
# with POSIX threads (std::thread and std::mutex need it):
#   apt-get install g++-mingw-w64-x86-64-posix
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(VARNOLT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

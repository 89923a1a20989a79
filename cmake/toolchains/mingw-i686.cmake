# 32-bit Windows, with Debian's mingw-w64; programs built here run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(TINTORA_MINGW_TRIPLE i686-w64-mingw32)
set(TINTORA_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

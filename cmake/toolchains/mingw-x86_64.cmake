# 64-bit Windows, with Debian's mingw-w64; programs built here run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TINTORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(TINTORA_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

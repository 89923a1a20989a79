# What both mingw-w64 toolchain files share; they set the processor, the triple and the Wine
# architecture first. Used for Qt's own build as well as for ours.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: Qt needs std::thread and its kin, which the win32 model lacks.
set(CMAKE_C_COMPILER ${TINTORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINTORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TINTORA_MINGW_TRIPLE}-windres)

# Libraries, headers and packages only from the Windows side: mingw's own folder and the Qt
# for Windows named by CMAKE_PREFIX_PATH; programs (the host's Qt tools) only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TINTORA_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs we build (tests, build-time tools) run under Wine, in a prefix of our own:
# TINTORA_WINEPREFIX, by default in the build folder.
if(NOT TINTORA_WINEPREFIX)
  set(TINTORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${TINTORA_WINEARCH}
    ${TINTORA_WINEPREFIX})

# What a Windows build needs to know beyond Qt: the mingw runtime DLLs every program of ours
# and Qt's own DLLs load, Qt's translations, and, when cross-compiling, where Wine finds the
# DLLs.

# libgcc's DLL is named for its unwinder: DWARF on 32-bit, SEH on 64-bit.
set(TINTORA_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The compiler names a file it does not find by its bare name.
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    file(REAL_PATH ${path} path)
    list(APPEND TINTORA_MINGW_RUNTIME ${path})
  endif()
endforeach()
if(NOT TINTORA_MINGW_RUNTIME MATCHES "libstdc\\+\\+-6\\.dll.*libgcc_s_.*libwinpthread-1\\.dll")
  message(FATAL_ERROR "The mingw runtime DLLs were not found beside ${CMAKE_CXX_COMPILER}: "
                      "${TINTORA_MINGW_RUNTIME}")
endif()

# Qt's DLLs, and its plugins in the folder beside them (the prefix's bin/ and plugins/).
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(TINTORA_QT_BIN_DIR ${qt_core_dll} DIRECTORY)
get_filename_component(TINTORA_QT_PREFIX ${TINTORA_QT_BIN_DIR} DIRECTORY)
set(TINTORA_QT_PLUGIN_DIR ${TINTORA_QT_PREFIX}/plugins)

# Qt's own texts come from Qt's translations, which qtbase's source leaves out: the Windows
# Qt's own where it has them, else the host Qt's, of the same version.
find_path(TINTORA_QT_TRANSLATIONS_DIR qtbase_ru.qm
          PATHS ${TINTORA_QT_PREFIX}/translations ${QT_HOST_PATH}/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Under Wine every program of the build finds these DLLs where they are, without copies; a
# program that must find them in its own folder alone runs under the plain emulator.
set(TINTORA_PLAIN_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(dll_dirs ${TINTORA_QT_BIN_DIR})
  foreach(dll IN LISTS TINTORA_MINGW_RUNTIME)
    get_filename_component(dir ${dll} DIRECTORY)
    list(APPEND dll_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dll_dirs)
  list(TRANSFORM dll_dirs PREPEND --dll-dir=)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${dll_dirs})
endif()

# Qt's offscreen platform draws text with the fonts of one folder: the system's on Windows,
# Wine's own under Wine, which keeps them outside the prefix.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  find_path(TINTORA_WINE_FONTS_DIR tahoma.ttf PATHS /usr/share/wine/fonts
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(TINTORA_OFFSCREEN_FONTS_DIR Z:${TINTORA_WINE_FONTS_DIR})
else()
  set(TINTORA_OFFSCREEN_FONTS_DIR C:/Windows/Fonts)
endif()

# How a program of the build names a folder of the build machine: through Wine's drive Z:.
function(tintora_program_path variable path)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(path Z:${path})
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()

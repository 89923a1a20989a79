# Runs at install time, after the executable is in place. An install inside the installing
# user's home gets an empty base.txt beside the executable, so the colour base is on. Anywhere
# else (a system-wide install) its users could not write the file, and a colour base that
# cannot be saved keeps the main window from closing, so there is none. An existing base.txt
# is never touched, and none is ever listed in the install manifest: removing what the
# manifest lists keeps the colour base.
cmake_path(ABSOLUTE_PATH tintora_program_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE folder)
set(base_file "$ENV{DESTDIR}${folder}/base.txt")
set(home "$ENV{HOME}")
set(in_home FALSE)
if(IS_ABSOLUTE "${home}")
  cmake_path(NORMAL_PATH home)
  if(NOT home STREQUAL "/")
    cmake_path(IS_PREFIX home "${folder}" NORMALIZE in_home)
  endif()
endif()

if(EXISTS "${base_file}")
  message(STATUS "Keeping the colour base: ${base_file}")
elseif(in_home)
  file(TOUCH "${base_file}")
  message(STATUS "Created an empty colour base: ${base_file}")
else()
  message(STATUS "No colour base outside the home folder: ${folder}/base.txt (see README)")
endif()

# Runs at install time: the menu entry names the launcher by its full path under this
# install's prefix, as menus built on GIO and gtk-launch need where the prefix's bin folder
# was not on PATH at login (Debian's ~/.profile adds ~/.local/bin only if it existed then).
cmake_path(ABSOLUTE_PATH tintora_bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE bin_folder)
set(command "${bin_folder}/tintora")
# A path with a character the entry's command line reserves is quoted, and within the quotes
# ", `, $ and \ are escaped with \.
string(REGEX MATCH "[] \t\n\"'\\\\><~|&;$*?#()`[]" reserved "${command}")
if(reserved)
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" command "${command}")
  set(command "\"${command}\"")
endif()
# Then as a value of the entry: \ is written \\, and % (a field code) %%.
string(REPLACE "\\" "\\\\" command "${command}")
string(REPLACE "%" "%%" TINTORA_EXEC "${command}")
configure_file("${tintora_entry_template}" "${tintora_entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${tintora_datadir}/applications" TYPE FILE
     FILES "${tintora_entry}")

# Makes the per-user installer (cmake -P): installs the portable folder, stripped, into
# `stage`, builds `msi` from `wxs` there with wixl, and sets in the package what wixl cannot
# write: the colour base's component permanent (16) and never overwritten (128), and the Start
# menu shortcut pointing at the program, not at the feature (wixl writes an advertised one).
#   cmake -Dbuild=... -Dstage=... -Dwxs=... -Dmsi=... -Dwixl=... -Dmsibuild=... -Dmsiinfo=...
#         -Darch=x86|x64 -P MakeInstaller.cmake
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${stage} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${msi})
execute_process(COMMAND ${wixl} --arch ${arch} -o ${msi} ${wxs} WORKING_DIRECTORY ${stage}
                COMMAND_ERROR_IS_FATAL ANY)

# The component's attributes as wixl wrote them (64-bit components have 256 set).
execute_process(COMMAND ${msiinfo} export ${msi} Component OUTPUT_VARIABLE components
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT components MATCHES "\nColorBase\t[^\t]*\t[^\t]*\t([0-9]+)\t")
  message(FATAL_ERROR "No component ColorBase in ${msi}")
endif()
math(EXPR attributes "${CMAKE_MATCH_1} | 16 | 128")
execute_process(
  COMMAND ${msibuild} ${msi} -q "UPDATE `Component` SET `Attributes` = ${attributes} WHERE `Component` = 'ColorBase'"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${msibuild} ${msi} -q "UPDATE `Shortcut` SET `Target` = '[#tintora.exe]' WHERE `Shortcut` = 'StartMenu'"
  COMMAND_ERROR_IS_FATAL ANY)

# Strips the DLLs the runtime component installed (tintora_dlls, relative to the prefix) when
# the install strips: --strip, or the package.
if(CMAKE_INSTALL_DO_STRIP)
  foreach(dll IN LISTS tintora_dlls)
    execute_process(COMMAND ${tintora_strip} --strip-unneeded
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${dll}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Cannot strip ${dll}")
    endif()
  endforeach()
endif()

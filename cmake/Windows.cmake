# What a Windows build needs beyond the backend choice in Options.cmake.

# Narrow literals are UTF-8 in every compiler (MSVC would read the sources in the ANSI code
# page); platform::FromUtf8 turns those that are output into the ANSI code page at run time.
if(MSVC)
  add_compile_options(/utf-8)
endif()

# project_windows_gui(target...): the Qt programs belong to the GUI subsystem on Windows, so no
# console window opens beside them. Their command-line modes have console twins in console/.
function(project_windows_gui)
  if(WIN32)
    set_target_properties(${ARGN} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

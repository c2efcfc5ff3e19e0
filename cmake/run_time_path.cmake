# The form in which a program built here finds a file of the build at run
# time. A Windows build made on a Unix host runs under Wine, which shows the
# Unix root as a drive: the path gets that drive in front (Windows takes "/"
# for a separator).
set(TANDEM_WINE_ROOT_DRIVE "Z:" CACHE STRING "Drive through which Wine shows the Unix root")
function(tandem_run_time_path out path)
  if(WIN32 AND CMAKE_HOST_UNIX)
    set(path "${TANDEM_WINE_ROOT_DRIVE}${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Is `path` absolute for the programs built here? On Windows that is a drive
# letter, a colon and a separator, or a network path's two separators; a path
# absolute on a Unix host is one too, as Wine shows it through its drive.
function(tandem_is_absolute_path out path)
  if(WIN32 AND path MATCHES "^([A-Za-z]:[/\\\\]|[/\\\\][/\\\\])")
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  cmake_path(IS_ABSOLUTE path absolute)
  set(${out} ${absolute} PARENT_SCOPE)
endfunction()

# An absolute path in the form a program built here names it: on Windows with
# its drive (Wine's, for a path of the Unix host) and backslashes, such as
# Z:\work\build\parley\parley.exe; elsewhere unchanged. Not for generator
# expressions, whose value is known only at build time.
function(tandem_native_path out path)
  if(WIN32)
    if(NOT path MATCHES "^([A-Za-z]:|[/\\\\][/\\\\])")
      tandem_run_time_path(path "${path}")
    endif()
    string(REPLACE "/" "\\" path "${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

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

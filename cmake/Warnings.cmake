# Warnings for the project's own targets: orpex_warnings(<target>)
# With ORPEX_WERROR on (CI), every warning in our own code stops the build.
# Fetched sources (uws) never call this and keep their own flags.
option(ORPEX_WERROR "Treat warnings in the project's own code as errors" OFF)
function(orpex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORPEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

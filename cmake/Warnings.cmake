# Warnings for the project's own targets: orpex_warnings(<target>)
function(orpex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

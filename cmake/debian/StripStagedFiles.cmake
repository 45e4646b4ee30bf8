# CPack runs this on the staged files before it packs them: strips executables, shared objects
# and static libraries as Debian's packaging tools do (debug information, and the .comment and
# .note sections that only say which compiler built them). Archives keep their symbols, and
# deterministic member headers keep builds reproducible.
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(file IN LISTS staged)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  if(file MATCHES "\\.a$")
    set(options --strip-debug --enable-deterministic-archives)
  elseif(file MATCHES "\\.so$" OR file MATCHES "/usr/bin/[^/]+$")
    set(options --strip-unneeded)
  else()
    continue()
  endif()
  execute_process(COMMAND ${CPACK_MOX_STRIP} ${options} --remove-section=.comment --remove-section=.note ${file}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${file}")
  endif()
endforeach()

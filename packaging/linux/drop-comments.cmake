# Run by CPack on the staged files before it packs them: the programs lose the
# .comment section (compiler version strings), as Debian's own packages do.
file(GLOB programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
    message(FATAL_ERROR "drop-comments: no programs under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_QORV_OBJCOPY}" --remove-section=.comment "${program}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "drop-comments: objcopy failed on ${program}")
    endif()
endforeach()

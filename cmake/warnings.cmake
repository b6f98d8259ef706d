# Warnings for every target of ours; QUORVIN_WERROR turns them into errors (CI sets it).
option(QUORVIN_WERROR "Treat compiler warnings as errors" OFF)

function(quorvin_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(QUORVIN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

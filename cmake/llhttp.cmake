# llhttp, the HTTP/1.x parser the message cut reads with, built from the C sources that Debian's
# node-llhttp ships into a small static library of ours. It is not our code: none of our
# warnings, and clang-tidy never sees it (it is not tracked).
find_path(QUORVIN_LLHTTP_INCLUDE_DIR llhttp.h PATHS /usr/share/include/llhttp NO_DEFAULT_PATH)
find_file(QUORVIN_LLHTTP_API_C api.c PATHS /usr/share/llhttp NO_DEFAULT_PATH)
find_file(QUORVIN_LLHTTP_HTTP_C http.c PATHS /usr/share/llhttp NO_DEFAULT_PATH)
find_file(QUORVIN_LLHTTP_LLHTTP_C llhttp.c PATHS /usr/share/llhttp NO_DEFAULT_PATH)
if(NOT QUORVIN_LLHTTP_INCLUDE_DIR OR NOT QUORVIN_LLHTTP_API_C OR NOT QUORVIN_LLHTTP_HTTP_C
   OR NOT QUORVIN_LLHTTP_LLHTTP_C)
    message(FATAL_ERROR "llhttp's C sources are missing: install the Debian package node-llhttp "
                        "(scripts/setup.sh does), which puts them in /usr/share/llhttp and "
                        "/usr/share/include/llhttp")
endif()

add_library(quorvin_llhttp STATIC ${QUORVIN_LLHTTP_API_C} ${QUORVIN_LLHTTP_HTTP_C}
                                  ${QUORVIN_LLHTTP_LLHTTP_C})
set_target_properties(quorvin_llhttp PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(quorvin_llhttp PRIVATE -w)
# SYSTEM, so that our own warnings stay off for its header too.
target_include_directories(quorvin_llhttp SYSTEM PUBLIC ${QUORVIN_LLHTTP_INCLUDE_DIR})

# Tools the tests need from the clang-19 toolchain, found rather than assumed: the real-time
# sanitizer's runtime (linked into the gcc build's real-time test) and the symbolizer that turns
# sanitizer reports into file and line.
find_program(QUILLON_CLANG NAMES clang-19 clang DOC "clang whose runtime libraries the tests use")
find_program(QUILLON_SYMBOLIZER NAMES llvm-symbolizer-19 llvm-symbolizer DOC "Symbolizer for sanitizer reports")

set(quillon_clang_runtime_dirs "")
if(QUILLON_CLANG)
    execute_process(COMMAND ${QUILLON_CLANG} -print-resource-dir
        OUTPUT_VARIABLE quillon_clang_resources OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(quillon_clang_runtime_dirs ${quillon_clang_resources}/lib/linux
        ${quillon_clang_resources}/lib/x86_64-unknown-linux-gnu)
endif()
find_library(QUILLON_RTSAN_RUNTIME NAMES libclang_rt.rtsan-x86_64.a clang_rt.rtsan
    HINTS ${quillon_clang_runtime_dirs} NO_DEFAULT_PATH DOC "The real-time sanitizer's static runtime")

# The environment change that points a test's sanitizer at the symbolizer; empty without one.
set(QUILLON_SYMBOLIZER_ENVIRONMENT "")
if(QUILLON_SYMBOLIZER)
    if(QUILLON_SANITIZE MATCHES "thread")
        set(quillon_options_variable TSAN_OPTIONS)
    elseif(QUILLON_SANITIZE MATCHES "address" OR QUILLON_FUZZ)
        set(quillon_options_variable ASAN_OPTIONS)
    else()
        set(quillon_options_variable RTSAN_OPTIONS)
    endif()
    set(QUILLON_SYMBOLIZER_ENVIRONMENT
        "${quillon_options_variable}=string_append: external_symbolizer_path=${QUILLON_SYMBOLIZER}")
endif()

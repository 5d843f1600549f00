# Sanitizer and fuzzing instrumentation, applied to every target of the build (the framework too,
# so that its containers and threads are seen by the sanitizers).
if(QUILLON_SANITIZE)
    # Line tables are all a sanitizer's report needs (file, line and inlined frames of every
    # stack); full debug information makes the objects half as large again and the build slower.
    add_compile_options(-fsanitize=${QUILLON_SANITIZE} -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=${QUILLON_SANITIZE})
    if(QUILLON_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

if(QUILLON_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

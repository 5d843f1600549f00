# Sanitizer and fuzzing instrumentation, applied to every target of the build (the framework too,
# so that its containers and threads are seen by the sanitizers).
if(QUILLON_SANITIZE)
    add_compile_options(-fsanitize=${QUILLON_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${QUILLON_SANITIZE})
    if(QUILLON_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

if(QUILLON_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

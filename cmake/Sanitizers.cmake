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

# Whether anything instruments this build. Such builds leave out what only a plain build can run:
# the deliverables' static C++ runtime, the shipped standalone, real plug-in hosting, memory limits.
if(QUILLON_SANITIZE OR QUILLON_FUZZ)
    set(QUILLON_SANITIZED_BUILD ON)
else()
    set(QUILLON_SANITIZED_BUILD OFF)
endif()

# quillon_limit_exports(<target> <symbol>...)
#
# Makes a shared library or module export only the named C symbols. A plug-in lives in its host's
# process: everything else it exports (the statically linked C++ runtime, operator new and delete,
# the framework) would join the host's symbol namespace, where another plug-in or the host itself
# could bind to it. Call it once per target, with every entry point the target's loader looks up.
#
# ELF (Linux, BSD): a linker version script keeps the named symbols global and makes every other
# symbol local, and --exclude-libs,ALL keeps the archives linked in (libstdc++, libgcc) from
# exporting anything of their own. MinGW (Windows): a module-definition file lists the exports,
# which turns off the linker's export of everything when nothing is marked. MSVC DLLs export only
# what the code marks for export, so there is nothing to do there; other platforms are left as
# they are.
function(quillon_limit_exports target)
    if(ARGC LESS 2)
        message(FATAL_ERROR "quillon_limit_exports(${target}): name at least one symbol to export")
    endif()
    if(MINGW)
        set(definitions "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
        list(JOIN ARGN "\n    " exports)
        file(CONFIGURE OUTPUT "${definitions}" CONTENT "EXPORTS\n    ${exports}\n")
        target_sources(${target} PRIVATE "${definitions}")
        return()
    endif()
    if(WIN32 OR APPLE)
        return()
    endif()

    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map")
    list(JOIN ARGN "; " globals)
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n  global: ${globals};\n  local: *;\n};\n")

    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${script}"
        "LINKER:--exclude-libs,ALL")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()

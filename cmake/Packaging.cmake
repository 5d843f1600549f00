# quillon_add_packages(<plugin target>)
#
# The packages a user installs, made from this build's deliverables into <build>/packages:
#   Linux:   the target quillon_deb makes quillon_<version>_amd64.deb and its -dbgsym package
#            (packaging/debian/make-deb.sh);
#   Windows: the target quillon_installer makes Quillon-<version>-win64-setup.exe with NSIS
#            (packaging/windows/make-installer.sh).
# Neither is part of "all": the packaging tests and scripts/make-packages.sh build them. Each is
# made again only when a deliverable or a packaging file changes.
set(QUILLON_PACKAGE_DIR "${CMAKE_BINARY_DIR}/packages")

function(quillon_add_packages target)
    set(vst3 "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    get_target_property(version ${target} JUCE_VERSION)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET ${target}_LV2)
        set(lv2 "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
        file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian/*")
        set(deb "${QUILLON_PACKAGE_DIR}/quillon_${version}_amd64.deb")
        add_custom_command(OUTPUT "${deb}" "${QUILLON_PACKAGE_DIR}/quillon-dbgsym_${version}_amd64.deb"
            COMMAND "${PROJECT_SOURCE_DIR}/packaging/debian/make-deb.sh" "${version}" "${vst3}" "${lv2}"
                    "$<TARGET_FILE:${target}_Standalone>" "${QUILLON_PACKAGE_DIR}"
            DEPENDS ${target}_VST3 ${target}_LV2 ${target}_Standalone ${sources}
                    "${PROJECT_SOURCE_DIR}/scripts/make-icon.py"
            COMMENT "Making quillon_${version}_amd64.deb"
            VERBATIM)
        add_custom_target(quillon_deb DEPENDS "${deb}")
    elseif(WIN32)
        find_program(QUILLON_MAKENSIS makensis REQUIRED)
        get_target_property(icon ${target} QUILLON_WINDOWS_ICON)
        file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/windows/*")
        set(setup "${QUILLON_PACKAGE_DIR}/Quillon-${version}-win64-setup.exe")
        add_custom_command(OUTPUT "${setup}"
            COMMAND "${PROJECT_SOURCE_DIR}/packaging/windows/make-installer.sh" "${version}" "${vst3}"
                    "$<TARGET_FILE:${target}_Standalone>" "${icon}" "${CMAKE_STRIP}" "${QUILLON_MAKENSIS}"
                    "${QUILLON_PACKAGE_DIR}"
            DEPENDS ${target}_VST3 ${target}_Standalone ${sources} "${icon}" "${PROJECT_SOURCE_DIR}/LICENSE"
            COMMENT "Making Quillon-${version}-win64-setup.exe"
            VERBATIM)
        add_custom_target(quillon_installer DEPENDS "${setup}")
    endif()
endfunction()

# quillon_add_windows_resources(<plugin target> ICON_BIG <png> ICON_SMALL <png>)
#
# Gives the VST3 module and the standalone program of a plug-in their Windows resources: the
# version block, the icon groups IDI_ICON1 and IDI_ICON2, and a manifest (execution level
# "asInvoker", Common Controls 6). The framework's CMake writes its own resource file only for the
# standalone, embeds a manifest only for MSVC, and marks a VST3 bundle's icon files with the
# Windows "attrib" tool after the link, which a cross build does not have; so the plug-in is
# declared without icons on Windows and this function writes one resource file per deliverable.
# The values come from the plug-in's project settings; the framework's LegalCopyright entry is left
# out.
function(quillon_add_windows_resources target)
    cmake_parse_arguments(R "" "ICON_BIG;ICON_SMALL" "" ${ARGN})
    if(NOT WIN32)
        return()
    endif()

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_windows_resources")
    set(icon_file "${out}/${target}.ico")
    add_custom_command(OUTPUT "${icon_file}"
        COMMAND juce::juceaide winicon "${icon_file}" "${R_ICON_BIG}" "${R_ICON_SMALL}"
        DEPENDS "${R_ICON_BIG}" "${R_ICON_SMALL}"
        VERBATIM)
    # The installer shows the same icon.
    set_property(TARGET ${target} PROPERTY QUILLON_WINDOWS_ICON "${icon_file}")

    get_target_property(company ${target} JUCE_COMPANY_NAME)
    get_target_property(product ${target} JUCE_PRODUCT_NAME)
    get_target_property(version ${target} JUCE_VERSION)
    string(REPLACE "." "," version_commas "${version}")
    set(manifest_file "${PROJECT_SOURCE_DIR}/resources/windows/${product}.manifest")

    foreach(kind VST3 Standalone)
        set(deliverable ${target}_${kind})
        if(kind STREQUAL "VST3")
            set(manifest_id 2)
            set(file_type VFT_DLL)
        else()
            set(manifest_id 1)
            set(file_type VFT_APP)
            # The framework's own resource file for the program would be a second version block.
            get_target_property(sources ${deliverable} SOURCES)
            list(FILTER sources EXCLUDE REGEX "/resources\\.rc$")
            set_property(TARGET ${deliverable} PROPERTY SOURCES ${sources})
        endif()
        set(rc "${out}/${deliverable}.rc")
        configure_file("${PROJECT_SOURCE_DIR}/resources/windows/Quillon.rc.in" "${rc}" @ONLY)
        target_sources(${deliverable} PRIVATE "${rc}" "${icon_file}")
        set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${icon_file};${manifest_file}")
    endforeach()
endfunction()

# The JUCE modules, compiled once for the whole product into two static libraries, so that each
# layer links the modules it uses and no more:
#   sorrelin_juce_audio_processors  juce_audio_processors and what it stands on (core, events,
#                                   data structures, graphics, the GUI basics and extras, audio
#                                   basics): all the engine and the kit's parameters need;
#   sorrelin_juce_audio_utils       juce_audio_utils, juce_audio_devices, juce_audio_formats and
#                                   juce_dsp on top of it, for the plug-in's shared code.
# Both compile with the plug-in's definitions (what JUCE's plug-in helper gives its shared code),
# so the module code behaves as it did inside the shared-code library, and every library that
# includes JUCE's headers sees the same configuration: sorrelin_juce_config carries it.
#
# The configuration comes from the shared-code target's definitions, so a library the shared code
# links takes it PRIVATE (its consumers already have it); only targets outside the shared code
# (the engine's tests) take it as a usage requirement.

add_library(sorrelin_juce_config INTERFACE)
target_compile_definitions(sorrelin_juce_config INTERFACE
    $<TARGET_PROPERTY:Sorrelin,COMPILE_DEFINITIONS>)
target_link_libraries(sorrelin_juce_config INTERFACE juce::juce_recommended_config_flags)

# sorrelin_add_juce_library(name SOURCES_OF module... USES top-module...) compiles the listed
# modules' own sources (none of the modules they depend on) and passes on the include paths,
# definitions and system libraries of the top modules.
function(sorrelin_add_juce_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES_OF;USES")
    set(sources)
    foreach(module ${arg_SOURCES_OF})
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        list(APPEND sources ${module_sources})
    endforeach()
    add_library(${name} STATIC ${sources})
    foreach(module ${arg_USES})
        target_include_directories(${name} SYSTEM PUBLIC
            $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PUBLIC
            $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${name} PRIVATE
            $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_OPTIONS>)
        # Only the system libraries: the module's sources are the ones listed above.
        target_link_libraries(${name} INTERFACE $<LINK_ONLY:${module}>)
    endforeach()
    target_link_libraries(${name} PRIVATE sorrelin_juce_config)
    # Linked into the plug-in's shared objects, with hidden symbols like the rest of the code.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

set(sorrelin_juce_processor_modules juce_core juce_events juce_data_structures juce_graphics
    juce_gui_basics juce_gui_extra juce_audio_basics juce_audio_processors)
sorrelin_add_juce_library(sorrelin_juce_audio_processors
    SOURCES_OF ${sorrelin_juce_processor_modules}
    USES juce_audio_processors)
# The image libraries JUCE's graphics decode with, which JUCE's plug-in helper gives the shared
# code on Linux: they go with the library that holds juce_graphics.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(sorrelin_juce_audio_processors PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

sorrelin_add_juce_library(sorrelin_juce_audio_utils
    SOURCES_OF juce_audio_devices juce_audio_formats juce_audio_utils juce_dsp
    USES juce_audio_utils juce_dsp)
target_link_libraries(sorrelin_juce_audio_utils PUBLIC sorrelin_juce_audio_processors)

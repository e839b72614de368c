# The shared code: JUCE's plug-in shared-code static library holds the JUCE modules and every
# source under src/ but the engine's, which it links as sorrelin::engine. The plug-in formats, the tests, the benchmarks and the tools all link it
# through the sorrelin::core interface target, so they compile with identical definitions.

set(SORRELIN_LV2_URI "https://pelloran.example/plugins/vellmark-sorrelin")

juce_add_plugin(Sorrelin
    PRODUCT_NAME "Vellmark Sorrelin"
    COMPANY_NAME "Pelloran"
    COMPANY_WEBSITE "https://pelloran.example"
    BUNDLE_ID "com.pelloran.vellmarksorrelin"
    PLUGIN_MANUFACTURER_CODE Plrn
    PLUGIN_CODE VmSr
    VERSION 0.2.0
    FORMATS VST3 LV2 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Drum
    LV2URI "${SORRELIN_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# JUCE's LV2 helper writes the bundle's dsp.ttl after linking; ours corrects it right after
# (tools/lv2-ttl says what it mends).
if(TARGET Sorrelin_LV2 AND SORRELIN_BUILD_PLUGIN)
    add_executable(sorrelin_fix_lv2_ttl "${CMAKE_SOURCE_DIR}/tools/lv2-ttl/FixLv2Ttl.cpp")
    target_compile_options(sorrelin_fix_lv2_ttl PRIVATE -Wall -Wextra -Wshadow -Wconversion)
    add_dependencies(Sorrelin_LV2 sorrelin_fix_lv2_ttl)
    add_custom_command(TARGET Sorrelin_LV2 POST_BUILD
        COMMAND sorrelin_fix_lv2_ttl "$<TARGET_FILE_DIR:Sorrelin_LV2>"
        VERBATIM)
endif()

file(GLOB_RECURSE sorrelin_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h")
# The engine and the kit catalogue it reads build as their own library (SorrelinEngine.cmake).
list(FILTER sorrelin_sources EXCLUDE REGEX "/src/engine/")
list(REMOVE_ITEM sorrelin_sources
    "${CMAKE_SOURCE_DIR}/src/kit/SoundCatalogue.cpp" "${CMAKE_SOURCE_DIR}/src/kit/ParameterIds.cpp")
target_sources(Sorrelin PRIVATE ${sorrelin_sources})

set(sorrelin_definitions
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    # The Standalone joins a JACK server (or PipeWire's JACK) as well as ALSA; libjack is
    # opened at run time, so nothing links it.
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    "JucePlugin_LV2URI=\"${SORRELIN_LV2_URI}\"")

target_compile_definitions(Sorrelin PUBLIC ${sorrelin_definitions})
target_include_directories(Sorrelin PUBLIC "${CMAKE_SOURCE_DIR}/src")

include(cmake/SorrelinEngine.cmake)

target_link_libraries(Sorrelin
    PUBLIC
        sorrelin_engine
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# Our own files build with the full warning set; JUCE's module sources keep their own flags.
set_source_files_properties(${sorrelin_sources} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wnon-virtual-dtor;-Wconversion;-Wno-sign-conversion")

# Builds that only need the shared code (sanitizer runs, fuzzing) skip the format wrappers.
if(NOT SORRELIN_BUILD_PLUGIN)
    foreach(format VST3 LV2 Standalone All)
        if(TARGET Sorrelin_${format})
            set_target_properties(Sorrelin_${format} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
endif()

# Consumers other than the plug-in formats see the shared code's include paths and definitions.
add_library(sorrelin_core INTERFACE)
add_library(sorrelin::core ALIAS sorrelin_core)
target_link_libraries(sorrelin_core INTERFACE Sorrelin)
target_include_directories(sorrelin_core INTERFACE $<TARGET_PROPERTY:Sorrelin,INCLUDE_DIRECTORIES>)
target_compile_definitions(sorrelin_core INTERFACE $<TARGET_PROPERTY:Sorrelin,COMPILE_DEFINITIONS>)

# Our own warning set for the consumers' sources.
add_library(sorrelin_warnings INTERFACE)
target_compile_options(sorrelin_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)

# The shared code: JUCE's plug-in shared-code static library holds every source under src/ but
# the layers below it (cmake/SorrelinEngine.cmake: the engine, the vector maths, the kit's
# parameters), which it links with the JUCE modules (cmake/SorrelinJuce.cmake). The plug-in
# formats, the tests, the benchmarks and the tools all link it through the sorrelin::core
# interface target, so they compile with identical definitions.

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

include(cmake/SorrelinJuce.cmake)
include(cmake/SorrelinEngine.cmake)

file(GLOB_RECURSE sorrelin_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h")
list(FILTER sorrelin_sources EXCLUDE REGEX "/src/(engine|simd)/")
list(REMOVE_ITEM sorrelin_sources ${sorrelin_kit_parameter_sources})
target_sources(Sorrelin PRIVATE ${sorrelin_sources})

target_link_libraries(Sorrelin
    PUBLIC
        sorrelin_engine
        sorrelin_juce_audio_utils
        juce::juce_recommended_config_flags)

# Our own files build with the full warning set; the JUCE plug-in client's source keeps its own.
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
target_link_libraries(sorrelin_core INTERFACE Sorrelin sorrelin_juce_config)
target_include_directories(sorrelin_core INTERFACE $<TARGET_PROPERTY:Sorrelin,INCLUDE_DIRECTORIES>)

# Our own warning set for the consumers' sources.
add_library(sorrelin_warnings INTERFACE)
target_compile_options(sorrelin_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)

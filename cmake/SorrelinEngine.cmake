# The engine as a library of its own, so that the layering is the build's to enforce: its
# sources see only the engine's headers and the few kit headers it reads (through a folder of
# links made here), JUCE's module headers, and nothing of the processor, presets, editor,
# export or the plug-in formats. A wrong include is a compile error.
#
# It compiles with the shared code's definitions, so that the JUCE headers mean the same in
# both; the JUCE module code itself is built once, into the shared-code library, which
# resolves the engine's few calls into JUCE (the parameter tree, juce::String).

set(sorrelin_engine_include "${CMAKE_BINARY_DIR}/engine-include")
set(sorrelin_kit_headers_for_engine ControlTypes.h KitEngine.h ParameterIds.h SoundCatalogue.h)
file(MAKE_DIRECTORY "${sorrelin_engine_include}/kit")
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/engine" "${sorrelin_engine_include}/engine" SYMBOLIC)
foreach(header ${sorrelin_kit_headers_for_engine})
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/kit/${header}"
        "${sorrelin_engine_include}/kit/${header}" SYMBOLIC)
endforeach()

file(GLOB sorrelin_engine_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/engine/*.cpp")
# The kit's catalogue and parameter names, which the engine reads its settings by.
set(sorrelin_engine_kit_sources
    "${CMAKE_SOURCE_DIR}/src/kit/SoundCatalogue.cpp"
    "${CMAKE_SOURCE_DIR}/src/kit/ParameterIds.cpp")

# Each instruction set's kernel table (Kernels.h) is built from its own file for that set, and
# runs only where the processor has it; other processors have the 128-bit table alone.
set(sorrelin_engine_wide_tables
    "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx.cpp"
    "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx2.cpp"
    "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx512.cpp")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set_property(SOURCE "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx.cpp"
        APPEND PROPERTY COMPILE_OPTIONS -mavx)
    set_property(SOURCE "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx2.cpp"
        APPEND PROPERTY COMPILE_OPTIONS -mavx2)
    set_property(SOURCE "${CMAKE_SOURCE_DIR}/src/engine/KernelsAvx512.cpp"
        APPEND PROPERTY COMPILE_OPTIONS -mavx512f -mavx512vl -mavx512dq)
else()
    list(REMOVE_ITEM sorrelin_engine_sources ${sorrelin_engine_wide_tables})
endif()
add_library(sorrelin_engine STATIC ${sorrelin_engine_sources} ${sorrelin_engine_kit_sources})
add_library(sorrelin::engine ALIAS sorrelin_engine)
target_include_directories(sorrelin_engine PRIVATE "${sorrelin_engine_include}")
target_include_directories(sorrelin_engine SYSTEM PRIVATE
    $<TARGET_PROPERTY:juce::juce_audio_basics,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(sorrelin_engine PRIVATE
    $<TARGET_PROPERTY:Sorrelin,COMPILE_DEFINITIONS>)
target_compile_options(sorrelin_engine PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion
    # The engine never reads errno or floating-point exception flags, so the compiler need not
    # keep them: library maths can be inlined and more loops vectorise. Results do not change.
    -fno-math-errno -fno-trapping-math)
target_link_libraries(sorrelin_engine PRIVATE juce::juce_recommended_config_flags)
# The JUCE code the engine calls lives in the shared-code library, linked after it.
target_link_libraries(sorrelin_engine INTERFACE $<LINK_ONLY:Sorrelin>)
# The plug-in formats are shared objects. Hidden symbols, as in the shared code: a host that loads
# two builds of the plug-in must not have one's engine functions bind to the other's, and code
# whose functions could be interposed cannot have them inlined.
set_target_properties(sorrelin_engine PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The layers under the plug-in's shared code, each a library of its own so that the build keeps
# the layering: a library's sources see only the headers of the layers it links (through folders
# of links made here), JUCE's module headers, and nothing of the processor, presets, editor,
# export or the plug-in formats. A wrong include is a compile error, a wrong call a link error.
#
#   sorrelin_simd            src/simd: the vector types and fast maths (header only), shared by
#                            the engine and the processor's output stage;
#   sorrelin_kit_parameters  the kit's sound catalogue, parameter names and parameter layout,
#                            which the engine reads its settings by;
#   sorrelin_engine          src/engine, on the two above and JUCE's audio processors.
#
# They compile with the plug-in's definitions (sorrelin_juce_config), so that JUCE's headers mean
# the same in every library.

# sorrelin_header_view(view path...) makes build/include/<view>/ a folder of links to these
# folders or headers of src/ (e.g. "engine" or "kit/ControlTypes.h"), and returns the folder in
# the variable sorrelin_<view>_include.
function(sorrelin_header_view view)
    set(root "${CMAKE_BINARY_DIR}/include/${view}")
    foreach(path ${ARGN})
        get_filename_component(folder "${root}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${path}" "${root}/${path}" SYMBOLIC)
    endforeach()
    set(sorrelin_${view}_include "${root}" PARENT_SCOPE)
endfunction()

# sorrelin_layer_library(name) gives one of our libraries the product's flags: JUCE's
# configuration, our warning set, and hidden symbols, as in the shared code (a host that loads
# two builds of the plug-in must not have one's functions bind to the other's, and code whose
# functions could be interposed cannot have them inlined).
function(sorrelin_layer_library name)
    target_link_libraries(${name} PRIVATE sorrelin_juce_config)
    target_compile_options(${name} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

sorrelin_header_view(simd simd)
add_library(sorrelin_simd INTERFACE)
target_include_directories(sorrelin_simd INTERFACE "${sorrelin_simd_include}")

set(sorrelin_kit_parameter_headers ControlTypes.h ParameterIds.h ParameterLayout.h
    SoundCatalogue.h SwitchParameter.h TypedFloatParameter.h ValueText.h)
list(TRANSFORM sorrelin_kit_parameter_headers PREPEND "kit/")
sorrelin_header_view(kit_parameters ${sorrelin_kit_parameter_headers})
set(sorrelin_kit_parameter_sources SoundCatalogue.cpp ParameterIds.cpp ParameterLayout.cpp
    ValueText.cpp)
list(TRANSFORM sorrelin_kit_parameter_sources PREPEND "${CMAKE_SOURCE_DIR}/src/kit/")
add_library(sorrelin_kit_parameters STATIC ${sorrelin_kit_parameter_sources})
target_include_directories(sorrelin_kit_parameters PUBLIC "${sorrelin_kit_parameters_include}")
target_link_libraries(sorrelin_kit_parameters PUBLIC sorrelin_juce_audio_processors)
sorrelin_layer_library(sorrelin_kit_parameters)

# The engine's own folder, and the kit's engine interface it implements.
sorrelin_header_view(engine engine kit/KitEngine.h)
file(GLOB sorrelin_engine_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/engine/*.cpp")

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
add_library(sorrelin_engine STATIC ${sorrelin_engine_sources})
add_library(sorrelin::engine ALIAS sorrelin_engine)
target_include_directories(sorrelin_engine PUBLIC "${sorrelin_engine_include}")
target_link_libraries(sorrelin_engine PUBLIC
    sorrelin_simd sorrelin_kit_parameters sorrelin_juce_audio_processors)
sorrelin_layer_library(sorrelin_engine)
# The engine never reads errno or floating-point exception flags, so the compiler need not keep
# them: library maths can be inlined and more loops vectorise. Results do not change.
target_compile_options(sorrelin_engine PRIVATE -fno-math-errno -fno-trapping-math)

# korva_resources(TARGET SCRIPT): compiles a resource script (and the BMP/ICO/CUR files it
# names) with korva-rc into a C++ source that registers the resources at start-up, and
# builds it into TARGET. A script that does not compile fails the build with its file:line.
#
# For an executable (or shared or object library) the generated source becomes one of its
# sources. For a static library the table is compiled once into an object library whose
# object file is put on the link line of everything that links TARGET: an archive member
# that nothing refers to would otherwise be left out, and the resources with it.
function(korva_resources target script)
  get_filename_component(script_path "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${script}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND korva-rc "${script_path}" -o "${out}" -d "${out}.d"
    DEPENDS korva-rc "${script_path}"
    DEPFILE "${out}.d"
    COMMENT "Compiling resources ${script}"
    VERBATIM)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(objects ${target}_resources_obj)
    add_library(${objects} OBJECT "${out}")
    target_include_directories(${objects} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${objects} PRIVATE korva_warnings)
    # korva_platform after the object file: it defines what the table calls.
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${objects}> korva_platform)
    add_dependencies(${target} ${objects})
  else()
    target_sources(${target} PRIVATE "${out}")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

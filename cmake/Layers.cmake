# varnel_layer(NAME [SOURCES ...] [USES ...]) makes the target varnel_NAME of the folder src/NAME.
#
# Headers are included as "NAME/header.h". src/ itself is on no include path: each layer is reached through a folder
# that holds a link to it alone, so including a layer that USES does not lead to fails to build.
function(varnel_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;USES")
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)

  if(layer_SOURCES)
    add_library(varnel_${name} STATIC ${layer_SOURCES})
    set_target_properties(varnel_${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set(scope PUBLIC)
  else()
    add_library(varnel_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(varnel_${name} ${scope} ${root})
  target_link_libraries(varnel_${name} ${scope} ${layer_USES})
endfunction()

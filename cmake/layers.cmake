# Helpers that turn the source folders into static libraries, one per layer.
#
# Files named *-desktop.cpp are compiled only in the desktop OpenGL build and
# files named *-es.cpp only in the OpenGL ES build; everything else in a
# layer's folders is compiled into that layer.

function(vk_collect out)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE" ${ARGN})
  set(files)
  foreach(dir ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND files ${found})
  endforeach()
  foreach(ex ${A_EXCLUDE})
    list(REMOVE_ITEM files "${PROJECT_SOURCE_DIR}/${ex}")
  endforeach()
  if(VK_RENDERER STREQUAL "OGLES")
    list(FILTER files EXCLUDE REGEX "-desktop\\.c(pp)?$")
  else()
    list(FILTER files EXCLUDE REGEX "-es\\.c(pp)?$")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vk_layer name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;INCLUDES;DEFS;LIBS" ${ARGN})
  vk_collect(files DIRS ${A_DIRS} EXCLUDE ${A_EXCLUDE})
  if(NOT files)
    # A layer whose folders hold no code yet still links.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}-empty.cpp")
    file(WRITE "${empty}" "// this layer has no sources yet\n")
    set(files "${empty}")
  endif()
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/common/include")
  foreach(inc ${A_INCLUDES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/${inc}")
  endforeach()
  # Local headers of a module sit beside its sources.
  foreach(dir ${A_DIRS})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/${dir}")
  endforeach()
  if(A_DEFS)
    target_compile_definitions(${name} PUBLIC ${A_DEFS})
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# Link a program or test with the whole engine of one game. The layers are
# linked as one group so that common code may reach the few globals every
# game defines under the same name.
function(vk_link_engine target game)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,vk${game}_similar,vkc_gfx,vkc_core>"
    PkgConfig::SDL PkgConfig::SDL_MIXER PkgConfig::PHYSFS PkgConfig::VKGL m)
  target_compile_definitions(${target} PRIVATE VK_GAME=${game})
  if(VK_SANITIZE)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/keep-libraries-loaded.c")
  endif()
  target_include_directories(${target} PRIVATE
    "${PROJECT_SOURCE_DIR}/common/include" "${PROJECT_SOURCE_DIR}/similar/include"
    "${PROJECT_SOURCE_DIR}/game${game}/include")
endfunction()

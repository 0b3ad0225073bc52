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

# vk_layer(NAME DIRS... [EXCLUDE files] [SEAMS files] [INCLUDES dirs] [DEFS defs]
#          [LIBS libs]): the static library NAME of a layer's folders. The
# SEAMS files, the layer's modules that define names that common code calls
# (common/include/game-seams.h), go into the object library NAME_seams
# instead, which every program of the layer links whole: the common library
# can then be linked after the layer in one pass.
function(vk_layer name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;SEAMS;INCLUDES;DEFS;LIBS" ${ARGN})
  vk_collect(files DIRS ${A_DIRS} EXCLUDE ${A_EXCLUDE} ${A_SEAMS})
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
  if(A_SEAMS)
    list(TRANSFORM A_SEAMS PREPEND "${PROJECT_SOURCE_DIR}/")
    add_library(${name}_seams OBJECT ${A_SEAMS})
    target_link_libraries(${name}_seams PUBLIC ${name})
    foreach(dir ${A_DIRS})
      target_include_directories(${name}_seams PRIVATE "${PROJECT_SOURCE_DIR}/${dir}")
    endforeach()
  endif()
endfunction()

function(vk_link_system target)
  target_link_libraries(${target} PRIVATE
    PkgConfig::SDL PkgConfig::SDL_MIXER PkgConfig::PHYSFS PkgConfig::VKGL m)
  if(VK_SANITIZE)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/keep-libraries-loaded.c")
  endif()
endfunction()

# Link a program or test with the whole engine of one game: the game's seam
# modules as objects, then the game's layer, then the common library. Common
# code reaches the game only through the seams, which are already linked when
# the common library is read.
function(vk_link_engine target game)
  target_link_libraries(${target} PRIVATE vk${game}_similar_seams vk${game}_similar vkc)
  vk_link_system(${target})
  target_compile_definitions(${target} PRIVATE VK_GAME=${game})
  target_include_directories(${target} PRIVATE
    "${PROJECT_SOURCE_DIR}/common/include" "${PROJECT_SOURCE_DIR}/similar/include"
    "${PROJECT_SOURCE_DIR}/game${game}/include")
endfunction()

# Link a test of the common engine without a game: the null game of the
# tests (tests/support/null-game.cpp) stands on the game side of the seams.
function(vk_link_common target)
  target_link_libraries(${target} PRIVATE vktest_null_game vkc)
  vk_link_system(${target})
endfunction()

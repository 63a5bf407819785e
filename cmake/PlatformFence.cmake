# Only platform/ may include SDL, OpenGL, Bullet or SQLite. Linking them PRIVATE keeps their include folders
# (/usr/include/SDL2, /usr/include/bullet) away from the other layers, but the compiler's own /usr/include
# still finds <SDL2/SDL.h>, <bullet/...>, <sqlite3.h> and <GL/gl.h>. So every other layer searches a fence
# folder first: one stand-in for each of those headers, under every spelling, that stops the build with the
# header's name. The folder is written at configure time from the headers this machine has.
set(GALLOP_FENCE_DIR ${PROJECT_BINARY_DIR}/platform-only-headers)
set(GALLOP_FENCE_MESSAGE "belongs to the platform layer; reach it through a platform interface")

function(_gallop_fence_header spelling)
  file(CONFIGURE OUTPUT ${GALLOP_FENCE_DIR}/${spelling}
       CONTENT "#error \"<${spelling}> ${GALLOP_FENCE_MESSAGE}\"\n" @ONLY)
endfunction()

# Fences every header under `root` as "<name>" and as "<prefix>/<name>" for each prefix given.
function(_gallop_fence_folder root)
  file(GLOB_RECURSE headers RELATIVE ${root} ${root}/*.h)
  foreach(header ${headers})
    _gallop_fence_header(${header})
    foreach(prefix ${ARGN})
      _gallop_fence_header(${prefix}/${header})
    endforeach()
  endforeach()
endfunction()

foreach(dir ${SDL2_INCLUDE_DIRS} ${SDL2_TTF_INCLUDE_DIRS})
  if(dir MATCHES "/SDL2$")
    _gallop_fence_folder(${dir} SDL2)
  endif()
endforeach()
foreach(dir ${BULLET_INCLUDE_DIRS})
  get_filename_component(name ${dir} NAME)
  _gallop_fence_folder(${dir} ${name})
endforeach()
foreach(dir ${OPENGL_INCLUDE_DIR} ${OPENGL_EGL_INCLUDE_DIRS})
  foreach(api GL GLES GLES2 GLES3 EGL KHR)
    if(IS_DIRECTORY ${dir}/${api})
      file(GLOB headers RELATIVE ${dir} ${dir}/${api}/*.h)
      foreach(header ${headers})
        _gallop_fence_header(${header})
      endforeach()
    endif()
  endforeach()
endforeach()
foreach(header sqlite3.h sqlite3ext.h)
  _gallop_fence_header(${header})
endforeach()

# Puts the fence in front of everything `target` searches.
function(gallop_fence_platform_headers target)
  target_include_directories(${target} BEFORE PRIVATE ${GALLOP_FENCE_DIR})
endfunction()

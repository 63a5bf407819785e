# A layer above platform is refused every header of the libraries behind platform, however it is spelled:
# each probe file includes one header with exactly the include folders the layer compiles with.
# cmake -DCXX=<compiler> -DINCLUDES="<dir>|<dir>..." -DWORK=<folder> -P platform_fence.cmake
set(headers
    SDL.h SDL2/SDL.h SDL_ttf.h SDL2/SDL_opengl.h
    btBulletDynamicsCommon.h bullet/btBulletDynamicsCommon.h bullet/LinearMath/btVector3.h
    sqlite3.h
    GL/gl.h GL/glcorearb.h EGL/egl.h KHR/khrplatform.h)

string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags)
foreach(dir ${includes})
  list(APPEND flags -I${dir})
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(leaks)
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER ${header} name)
  file(WRITE ${WORK}/${name}.cpp "#include <${header}>\n")
  execute_process(COMMAND ${CXX} -std=c++20 ${flags} -E ${WORK}/${name}.cpp -o ${WORK}/${name}.i
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  string(FIND "${errors}" "<${header}> belongs to the platform layer" refused)
  if(result EQUAL 0)
    list(APPEND leaks "<${header}> is reachable")
  elseif(refused EQUAL -1)
    list(APPEND leaks "<${header}> fails, but not at the fence:\n${errors}")
  endif()
endforeach()
if(leaks)
  list(JOIN leaks "\n" text)
  message(FATAL_ERROR "the platform fence lets through:\n${text}")
endif()
list(LENGTH headers count)
message(STATUS "all ${count} platform-only headers are refused")

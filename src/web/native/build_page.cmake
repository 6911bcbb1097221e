# Builds the web page from the native build (cmake -P): the web preset's tree is configured the
# first time, after that its own Ninja decides what is out of date, which is nothing when
# nothing changed. emscripten's JavaScript optimiser finds Debian's acorn through NODE_PATH.
set(ENV{NODE_PATH} /usr/share/nodejs)
if(NOT EXISTS ${WEB_DIR}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset web -DQUAVEL_NATIVE_DATA=${DATA_DIR}
                          -DQUAVEL_TEXT_FONT_FILE=${TEXT_FONT}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "the web preset did not configure")
  endif()
endif()
# As many jobs as the outer build was given (JOBS, or CMAKE_BUILD_PARALLEL_LEVEL from the
# environment, which cmake --build reads by itself); Ninja's own default otherwise.
set(_jobs)
if(JOBS)
  set(_jobs --parallel ${JOBS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WEB_DIR} ${_jobs} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the web page did not build")
endif()

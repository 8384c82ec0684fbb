# The browser build (emcmake cmake): the interpreter compiled to WebAssembly
# twice over the same objects. kel.js is the command-line program for node
# (standard input, the host's files); kelweb.js and its .wasm run in the
# page's worker, with the example library packed beside them. The platform
# layer in src/web takes the place of the console's stack and program runner.
file(GLOB_RECURSE KEL_WEB_SHARED CONFIGURE_DEPENDS src/*.cpp)
list(FILTER KEL_WEB_SHARED EXCLUDE REGEX "/src/(web/|main\\.cpp|interp/stack\\.cpp)")
add_library(kelshared OBJECT ${KEL_WEB_SHARED})
target_include_directories(kelshared PUBLIC src)
target_compile_options(kelshared PUBLIC -O2)

# Deep recursion runs on the wasm stack in linear memory; the pools grow.
set(KEL_WEB_LINK -O2 -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=256MB -sINITIAL_MEMORY=320MB
    -sEXIT_RUNTIME=1)

add_executable(kelnode src/web/main.cpp src/web/stack.cpp src/web/exec.cpp
               $<TARGET_OBJECTS:kelshared>)
target_include_directories(kelnode PRIVATE src)
target_compile_definitions(kelnode PRIVATE KEL_WEB_NODE=1)
set_target_properties(kelnode PROPERTIES OUTPUT_NAME kel SUFFIX .js)
target_link_options(kelnode PRIVATE ${KEL_WEB_LINK} -sENVIRONMENT=node -sNODERAWFS=1
                    -sWASM_ASYNC_COMPILATION=0 -sEXPORTED_FUNCTIONS=_main,_fflush
                    "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/web/node-stack.js"
                    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-env.js")
set_property(TARGET kelnode APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_SOURCE_DIR}/web/node-stack.js ${CMAKE_SOURCE_DIR}/web/node-env.js)

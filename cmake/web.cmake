# The browser build (emcmake cmake): the interpreter compiled to WebAssembly
# twice over the same objects. kel.js is the command-line program for node
# (standard input, the host's files); kelweb.js and its .wasm run in the
# page's worker, with the example library packed beside them. The platform
# layer in src/web takes the place of the console's stack and program runner.
file(GLOB_RECURSE KEL_WEB_SHARED CONFIGURE_DEPENDS src/*.cpp)
list(FILTER KEL_WEB_SHARED EXCLUDE REGEX "/src/(web/|main\\.cpp|interp/stack\\.cpp)")
add_library(kelshared OBJECT ${KEL_WEB_SHARED})
# --help names the example library: under node the source tree's, which is
# also the one packed for the page.
set_property(SOURCE src/interp/cmdline.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KEL_SOURCE_LIBRARY="${CMAKE_SOURCE_DIR}/library"
             KEL_INSTALLED_LIBRARY="${CMAKE_SOURCE_DIR}/library")
target_include_directories(kelshared PUBLIC src)
target_compile_options(kelshared PUBLIC -O2)

# The pools grow with the module's memory. Deep recursion needs a large
# stack in linear memory too.
set(KEL_WEB_LINK -O2 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

add_executable(kelnode src/web/main.cpp src/web/stack.cpp src/web/exec.cpp
               $<TARGET_OBJECTS:kelshared>)
target_include_directories(kelnode PRIVATE src)
target_compile_definitions(kelnode PRIVATE KEL_WEB_NODE=1)
set_target_properties(kelnode PROPERTIES OUTPUT_NAME kel SUFFIX .js)
target_link_options(kelnode PRIVATE ${KEL_WEB_LINK} -sTOTAL_STACK=256MB -sINITIAL_MEMORY=320MB
                    -sENVIRONMENT=node -sNODERAWFS=1
                    -sWASM_ASYNC_COMPILATION=0 -sEXPORTED_FUNCTIONS=_main,_fflush,_kel_count_interrupts
                    "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/web/node-stack.js"
                    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-env.js"
                    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/node-lib.js")
set_property(TARGET kelnode APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node-stack.js
             ${CMAKE_SOURCE_DIR}/web/node-env.js ${CMAKE_SOURCE_DIR}/web/node-lib.js)

# The page: the interpreter runs in a worker, which enters it on an engine
# stack that can be suspended (the browser's promise integration, wrapped by
# web/site/worker.js): so it waits for its input and its editor without
# blocking the worker, and recursion goes deeper than one engine stack holds
# on a chain of them (src/web/stack.cpp). Its frames in linear memory take
# one stack, sized for 100,000 levels and more. The example library is
# packed into kelweb.data and copied into the browser's files on the first
# visit.
set(KEL_PAGE_FILES index.html style.css app.js worker.js highlight.js)
add_executable(kelpage src/web/main.cpp src/web/stack.cpp src/web/exec.cpp src/web/page.cpp
               $<TARGET_OBJECTS:kelshared>)
target_include_directories(kelpage PRIVATE src)
target_compile_definitions(kelpage PRIVATE KEL_WEB_PAGE=1)
set_target_properties(kelpage PROPERTIES OUTPUT_NAME kelweb SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
target_link_options(kelpage PRIVATE ${KEL_WEB_LINK} -sTOTAL_STACK=64MB -sINITIAL_MEMORY=96MB
                    -sENVIRONMENT=worker -sMODULARIZE=1
                    -sEXPORT_NAME=createKel -lidbfs.js -sFORCE_FILESYSTEM=1
                    -sEXPORTED_FUNCTIONS=_kel_main,_fflush,_malloc,_free,_kel_complete -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,stringToUTF8,lengthBytesUTF8,UTF8ToString
                    -sINVOKE_RUN=0
                    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/page-lib.js"
                    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/library@/examples")
set_property(TARGET kelpage APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page-lib.js)
foreach(file ${KEL_PAGE_FILES})
  configure_file(web/site/${file} ${CMAKE_BINARY_DIR}/site/${file} COPYONLY)
endforeach()

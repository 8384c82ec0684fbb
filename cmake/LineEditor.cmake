# Finds the line editor for the terminal: GNU readline, else libedit. A
# library is taken only when a probe using every call the console makes
# compiles and links against it. Sets KEL_LINE_EDITING (ON/OFF),
# KEL_EDITLINE (ON for libedit) and KEL_EDITOR_LIBRARIES.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(KEL_LINE_EDITING OFF)
set(KEL_EDITLINE OFF)
set(KEL_EDITOR_LIBRARIES "")

set(_kel_probe [=[
#include <cstdio>
@HEADERS@
static int key(FILE*) { return 0; }
static int cmd(int, int) { return 0; }
static char* gen(const char*, int) { return nullptr; }
static char** comp(const char* t, int, int) { return rl_completion_matches(t, gen); }
int main() {
  rl_catch_signals = 0; rl_getc_function = key; rl_attempted_completion_function = comp;
  rl_attempted_completion_over = 1; rl_completion_suppress_append = 1;
  rl_completer_word_break_characters = nullptr; rl_instream = stdin; rl_outstream = stdout;
  rl_readline_name = "kel"; rl_initialize(); rl_bind_key(3, cmd); using_history();
  rl_point = rl_end; rl_redisplay(); rl_done = 1; add_history(rl_line_buffer);
  return readline("") != nullptr;
}
]=])

function(_kel_try_editor result header_dir headers library)
  string(REPLACE "@HEADERS@" "${headers}" source "${_kel_probe}")
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_INCLUDES ${header_dir})
  set(CMAKE_REQUIRED_LIBRARIES ${library})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${source}" ${result})
  cmake_pop_check_state()
endfunction()

if(KEL_READLINE)
  find_path(KEL_READLINE_INCLUDE readline/readline.h)
  find_library(KEL_READLINE_LIBRARY readline)
  if(KEL_READLINE_INCLUDE AND KEL_READLINE_LIBRARY)
    _kel_try_editor(KEL_READLINE_WORKS "${KEL_READLINE_INCLUDE}"
                    "#include <readline/readline.h>\n#include <readline/history.h>"
                    "${KEL_READLINE_LIBRARY}")
    if(KEL_READLINE_WORKS)
      set(KEL_LINE_EDITING ON)
      set(KEL_EDITOR_LIBRARIES ${KEL_READLINE_LIBRARY})
    endif()
  endif()
  if(NOT KEL_LINE_EDITING)
    find_path(KEL_EDITLINE_INCLUDE editline/readline.h)
    find_library(KEL_EDITLINE_LIBRARY edit)
    if(KEL_EDITLINE_INCLUDE AND KEL_EDITLINE_LIBRARY)
      _kel_try_editor(KEL_EDITLINE_WORKS "${KEL_EDITLINE_INCLUDE}"
                      "#include <editline/readline.h>" "${KEL_EDITLINE_LIBRARY}")
      if(KEL_EDITLINE_WORKS)
        set(KEL_LINE_EDITING ON)
        set(KEL_EDITLINE ON)
        set(KEL_EDITOR_LIBRARIES ${KEL_EDITLINE_LIBRARY})
      endif()
    endif()
  endif()
endif()

if(KEL_LINE_EDITING)
  message(STATUS "Line editing: ${KEL_EDITOR_LIBRARIES}")
else()
  message(STATUS "Line editing: none (plain input on a terminal)")
endif()

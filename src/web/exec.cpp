// Running another program where there are no processes. Under node no
// program can be started, and the failure is reported as for a program
// that cannot be run. In the page the editor is the page's own (the
// command waits until the file is saved or the editor is closed, as for an
// editor's return) and the listing is made here from the browser's files.
#include "interp/exec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/errors.h"

#if KEL_WEB_PAGE
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "defs/files.h"

extern "C" int kel_edit(const char* path);

namespace {
void Missing(const char* name) {
  CountReport();
  fprintf(stderr, "%s: %s\n", name, strerror(errno));
}

// The names of a directory, hidden ones left out, in byte order.
bool ListDir(const char* dir, std::vector<std::string>& names) {
  DIR* d = opendir(dir);
  if (!d) return false;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

// One name a line: the files named first, then each directory's contents.
void ListFiles(const char* const* args, int n) {
  std::vector<std::string> files, dirs;
  if (n == 0) dirs.push_back(".");
  for (int i = 0; i < n; i++) {
    struct stat st;
    if (args[i][0] == '-') continue;  // the options of a listing program mean nothing here
    if (stat(args[i], &st) != 0) Missing(args[i]);
    else (S_ISDIR(st.st_mode) ? dirs : files).push_back(args[i]);
  }
  for (const std::string& f : files) printf("%s\n", f.c_str());
  for (const std::string& d : dirs) {
    if (dirs.size() + files.size() > 1) printf("%s%s:\n", &d == &dirs.front() && files.empty() ? "" : "\n", d.c_str());
    std::vector<std::string> names;
    if (!ListDir(d.c_str(), names)) Missing(d.c_str());
    for (const std::string& name : names) printf("%s\n", name.c_str());
  }
}

int Edit(const char* name) {
  PathBuf path;
  if (name[0] == '/') snprintf(path, sizeof path, "%s", name);
  else if (getcwd(path, sizeof path)) snprintf(path + strlen(path), sizeof path - strlen(path), "/%s", name);
  else return -1;
  return kel_edit(path);
}
}  // namespace

int ExecFile(const char* command, const char* const* args, int n) {
  fflush(stdout);
  if (command == DirProgram) {
    ListFiles(args, n);
    return 0;
  }
  return n == 1 ? Edit(args[0]) : -1;
}

#else

int ExecFile(const char* command, const char* const*, int) {
  fflush(stdout);
  WordList words;
  SplitWords(command, words);
  CountReport();
  fprintf(stderr, "%s: %s\n", words.Count ? words.Word[0] : command, strerror(ENOSYS));
  return -1;
}

#endif

#include "interp/complete.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "defs/files.h"
#include "defs/paths.h"
#include "syntax/stream.h"
#include "tree/node.h"

const char CompletionBreaks[] = " \t\n,[]()|;:#^@";

namespace {
const char* const CommandWords[] = {"exit", "depth", "show", "trace", "ed", "rm", "del", "dir"};
const char* const Keywords[] = {"IF",   "THEN",   "ELSIF", "ELSE", "END",
                                "EACH", "INSERT", "WHILE", "DO",   "FILTER"};

enum class Fits { Nothing, Commands, TraceSwitch, Names, FileNames };

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) a++;
  while (b > a && IsBlank(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// What fits after `before` on the first line of a command: the command word
// is its leading letters, as the command loop matches it.
Fits WhatFits(const std::string& before, bool continued) {
  if (continued) return Fits::Names;
  std::string line = Trimmed(before);
  if (line.empty()) return Fits::Commands;
  size_t n = 0;
  while (n < line.size() && IsLetter(line[n])) n++;
  std::string command = line.substr(0, n), rest = Trimmed(line.substr(n));
  if (command == "show") return rest.find(':') != std::string::npos ? Fits::Names : Fits::Nothing;
  if (command == "trace") return rest.empty() ? Fits::TraceSwitch : Fits::Names;
  if (command == "ed" || command == "rm" || command == "del")
    return rest.empty() ? Fits::FileNames : Fits::Nothing;
  return Fits::Nothing;
}

// A name that can be typed as it stands.
bool Typable(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (strchr(PathDelims, c) || strchr(CompletionBreaks, c)) return false;
  return true;
}

Node* ChildNamed(Node* dir, const std::string& name) {
  if (!dir || dir->Type != NodeDir) return nullptr;
  for (Node* c = dir->Children; c; c = c->Next)
    if (StrText(c->Name) == name) return c;
  return nullptr;
}

// The non-empty names between the "/"s of a path.
std::vector<std::string> PathNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// A directory named by the part of a word up to its last "/": its node in
// the tree, when it has one yet, and its host directory as the names from
// the host's root. ".." takes a name off that list, so above the root there
// is simply nothing to take and no directory.
struct Place {
  Node* Dir;
  std::vector<std::string> Host;
};

std::string HostPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& n : names) path += '/' + n;
  return path;
}

bool Resolve(const std::string& dirPart, Place& p) {
  p.Dir = !dirPart.empty() && dirPart[0] == '/' ? RootNode : CurrentDir;
  PathBuf host;
  if (!NodeFilePath(p.Dir, host)) return false;
  p.Host = PathNames(host);
  for (const std::string& name : PathNames(dirPart)) {
    if (name == ".") continue;
    if (name == "..") {
      if (p.Host.empty()) return false;
      p.Host.pop_back();
      p.Dir = p.Dir ? p.Dir->Parent : nullptr;
      continue;
    }
    Node* child = ChildNamed(p.Dir, name);
    p.Dir = child && child->Type == NodeDir ? child : nullptr;
    p.Host.push_back(name);
  }
  return true;
}

// The directories of the built-in libraries hold only their primitives,
// whatever the host has at the same place (Linux has a /sys of its own).
bool IsLibraryDir(const Node* dir) {
  return dir && (dir == SysDir || dir == ArithDir || dir == LogicDir || dir == ArithDir->Parent);
}

// What the tree itself offers: the library directories, imported names,
// and functions built in or read. A name only looked up (and perhaps never
// found) is not offered; the user's files and directories not read yet
// come from the disk.
bool Offered(const Node* n) {
  if (n->Type == NodeDir) return IsLibraryDir(n);
  if (n->Type == NodeImport) return true;
  return n->Type == NodeFunc && n->Def.Tag != BOTTOM;
}

void AddTreeNames(Node* dir, std::vector<std::string>& out) {
  if (!dir) return;
  for (Node* c = dir->Children; c; c = c->Next) {
    if (!Offered(c)) continue;
    std::string name = StrText(c->Name);
    out.push_back(c->Type == NodeDir ? name + "/" : name);
  }
}

void AddHostNames(const std::string& host, std::vector<std::string>& out) {
  std::string dir = host.empty() ? "/" : host;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' || name == "%IMPORT") continue;
    struct stat st;
    if (stat((host + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) out.push_back(name + "/");
    else if (S_ISREG(st.st_mode)) out.push_back(name);
  }
  closedir(d);
}

std::vector<std::string> Names(const std::string& word) {
  size_t slash = word.rfind('/');
  std::string dirPart = slash == std::string::npos ? "" : word.substr(0, slash + 1);
  Place place;
  if (!Resolve(dirPart, place)) return {};
  std::vector<std::string> names;
  AddTreeNames(place.Dir, names);
  if (!IsLibraryDir(place.Dir)) AddHostNames(HostPath(place.Host), names);
  if (dirPart.empty()) names.insert(names.end(), std::begin(Keywords), std::end(Keywords));
  std::vector<std::string> out;
  for (const std::string& n : names) {
    std::string bare = n.back() == '/' ? n.substr(0, n.size() - 1) : n;
    if (Typable(bare)) out.push_back(dirPart + n);
  }
  return out;
}

template <int N>
std::vector<std::string> Words(const char* const (&words)[N]) {
  return std::vector<std::string>(std::begin(words), std::end(words));
}
}  // namespace

std::vector<std::string> Completions(const std::string& before, const std::string& word,
                                     bool continued) {
  std::vector<std::string> all;
  switch (WhatFits(before, continued)) {
    case Fits::Nothing: break;
    case Fits::Commands: all = Words(CommandWords); break;
    case Fits::TraceSwitch: all = {"on", "off"}; break;
    case Fits::FileNames: all = Names(word); all.push_back("%IMPORT"); break;
    case Fits::Names: all = Names(word); break;
  }
  std::vector<std::string> out;
  for (const std::string& w : all)
    if (w.compare(0, word.size(), word) == 0) out.push_back(w);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

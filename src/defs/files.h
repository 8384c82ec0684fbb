// Definition files on disk: the file path of a node, moving the process
// between directories through a one-entry cache, loading a function's
// definition on first use (with the offer to edit a file that does not
// parse), reading a directory's "%IMPORT" file, running the editor, and the
// start-up settings EditorPath, DirProgram and CurrentDir.
#pragma once
#include <cstddef>
#include <cstdio>

#include "storage/val.h"

struct Node;

extern Node* CurrentDir;
extern char EditorPath[65];
extern char DirProgram[65];

// Host paths may be as long as the host allows; they are built in fixed
// buffers, so that no file access needs memory outside the pools.
constexpr size_t MaxFilePath = 4095;
constexpr size_t FileNameChars = 8;
using PathBuf = char[MaxFilePath + 1];

// Both return the end of the path written, or null when a name does not fit.
char* NodeFilePath(Node* n, PathBuf& path);
char* FunFilePath(const Val& f, PathBuf& path);
// Enters the file's directory; returns its name part within path, or null.
const char* ChDir(const char* path);
// Opens a regular file for reading without ever blocking on the opening
// (a FIFO or a device is refused, like a directory); null otherwise.
FILE* OpenInDir(const char* path);
void LoadDef(const Val& f);
void ReadImports(Node* dir);
void ExecEdit(const char* path);
void GetEnvSetting(const char* var, char (&setting)[65]);
// The working directory; false, with an empty text, when it cannot be had.
bool GetCwd(PathBuf& cwd);
// True when the working directory can be named; otherwise says so on the
// error stream. Nothing may run in a directory the interpreter cannot name:
// it would take another one (the root) for it.
bool StartDirNamed();
// Sets the program paths from the environment and CurrentDir from the start
// directory cwd; false when cwd cannot be taken into the function tree.
bool InitFile(const char* cwd);

// Empties the remembered directory (before every command).
void ForgetDirCache();
// Changes the working directory to CurrentDir's directory (dir, exit).
void ChDirToCurrent();

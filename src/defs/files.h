// Definition files on disk: the file path of a node, moving the process
// between directories through a one-entry cache, loading a function's
// definition on first use (with the offer to edit a file that does not
// parse), reading a directory's "%IMPORT" file, running the editor, and the
// start-up settings EditorPath, DirProgram and CurrentDir.
#pragma once
#include <string>

#include "storage/val.h"

struct Node;

extern Node* CurrentDir;
extern char EditorPath[65];
extern char DirProgram[65];

// Host paths may be as long as the host allows.
constexpr size_t MaxFilePath = 4095;
constexpr size_t FileNameChars = 8;

bool NodeFilePath(Node* n, std::string& path);
bool FunFilePath(const Val& f, std::string& path);
bool ChDir(const std::string& path, std::string& name);
FILE* OpenInDir(const std::string& path, const char* mode);
void LoadDef(const Val& f);
void ReadImports(Node* dir);
void ExecEdit(const std::string& path);
void GetEnvSetting(const char* var, char (&setting)[65]);
std::string GetCwd();
void InitFile(const std::string& cwd);

// Empties the remembered directory (before every command).
void ForgetDirCache();
// Changes the working directory to CurrentDir's directory (dir, exit).
void ChDirToCurrent();

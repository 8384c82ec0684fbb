// Tab completion of command lines: the words that fit where the cursor
// stands. At the start of a command these are the command words; after
// "show ... :", "trace", "ed", "rm" and "del" they are the names of the
// current directory (its functions in the tree, its definition files and
// subdirectories on disk, its imported names), the forms' keywords, and
// paths such as /sys/ or /math/arith/. Reads the tree and the disk, changes
// neither.
#pragma once
#include <string>
#include <vector>

// The characters that end a word for completion.
extern const char CompletionBreaks[];

// The completions of `word`, sorted and without repeats; `before` is the
// text of the line in front of it, and `continued` says that the line goes
// on with a command begun on an earlier line. Directories end in "/".
std::vector<std::string> Completions(const std::string& before, const std::string& word,
                                     bool continued);

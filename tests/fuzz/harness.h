// The common ground of the fuzz targets: the interpreter started once in a
// scratch directory of its own, each input run on a thread with a stack as
// large as the interpreter's, under a time budget that ends evaluation the
// way a keyboard interrupt does, and from a state reset between inputs
// (compiled definitions, trace flags, depth, fixture files, the command
// stream). File deletion is confined to the scratch directory, and the
// editor and listing program are /bin/true.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/val.h"
#include "syntax/stream.h"

struct Node;

// The scratch directory's path and its node in the function tree.
const std::string& ScratchPath();
Node* ScratchDir();

// Runs fn on the interpreter's thread after the reset, with standard output
// going nowhere, and returns when it is done.
void RunInput(void (*fn)(const uint8_t* data, size_t size), const uint8_t* data, size_t size);

// A read stream over the input, as if it were a file.
struct DataStream {
  FILE* File;
  InStream S;
  DataStream(const uint8_t* data, size_t size, Node* dir);
  ~DataStream();
};

// Writes a file below the scratch directory.
void WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Applies the expression to a copy of the object and releases both.
void ApplyTo(const Val& object, const Val& function);

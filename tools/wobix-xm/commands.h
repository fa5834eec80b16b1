// wobix-xm commands: each takes the arguments after the program name
// (argv[0] is the command's own name) and returns the process exit code:
// 0 done, 1 the file could not be read or loaded (one line on stderr), 2 a
// usage error (the usage on stderr).
//
// Shared by the commands: ReadModuleFile and LoadModuleBytes, the demo's own
// loading path (memory stream over the file's bytes, then LoadSong("")).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/song.h"

int RunInfo(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunPlay(int argc, char** argv);

// Reads a whole file; false with "cannot read FILE: reason" in *error.
bool ReadModuleFile(const char* path, std::vector<uint8_t>* bytes, std::string* error);
// Loads a module from bytes that stay alive while the Song lives; null with
// "cannot load FILE: reason" in *error. Release with FreeSong.
Song* LoadModuleBytes(const char* path, const std::vector<uint8_t>& bytes, std::string* error);

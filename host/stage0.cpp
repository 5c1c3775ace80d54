// Stage-0 open function: runs the generator modules straight from the script
// directory, in file-name (slot) order, inside the same frame as a generated open
// function. Used only to generate the embedded script set of the real program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ombix.h"

#ifndef OMBIX_SCRIPT_DIR
#error "OMBIX_SCRIPT_DIR must name the directory of the generator scripts"
#endif

std::vector<std::string> ombix_script_files (const char* dir)
{
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".lua")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs the first count modules (all when count is negative) on L.
void ombix_run_scripts (lua_State* L, const char* dir, int count)
{
  std::vector<std::string> files = ombix_script_files(dir);
  if (count >= 0 && static_cast<size_t>(count) < files.size())
    files.resize(count);
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    lua_dobuffer(L, s.data(), s.size(), "ombix: embedded Lua code");
  }
}

OMBIX_API int ombix_ombix_open (lua_State* ombix_S)
{
  ombix_open(ombix_S);
  ombix_module(ombix_S, NULL, 0);
  ombix_beginmodule(ombix_S, NULL);
  ombix_run_scripts(ombix_S, OMBIX_SCRIPT_DIR, -1);
  ombix_endmodule(ombix_S);
  return 1;
}

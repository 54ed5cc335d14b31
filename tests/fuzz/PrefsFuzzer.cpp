// Fuzzes opening a store file: the input is written as the store, opened, read, saved and
// opened again. Whatever the bytes, the store opens (a file that is not a store is moved aside
// with its bytes intact), saves, and reads back what it saved.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PrefsStore.h"

namespace {

namespace fs = std::filesystem;

const char* const kKeys[] = {"progress_level", "progress_skin", "progress_isNewSkin"};

// The store's error lines for the current input, shown when it fails.
std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}

[[noreturn]] void Fail(const std::string& what) {
  for (const std::string& line : Errors())
    std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "prefs fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  abort();
}

// A folder of our own for the run, emptied before every input.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "arena-prefs-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      Fail("cannot make a temporary folder");
    return pattern;
  }();
  return folder;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool collecting = [] {
    engine::Log::SetSink([](const engine::Log::Line& line) { Errors().push_back(line.text); });
    return true;
  }();
  (void)collecting;
  Errors().clear();
  for (const auto& entry : fs::directory_iterator(Folder()))
    fs::remove_all(entry.path());
  const std::string path = Folder() + "/prefs.sqlite";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << bytes;

  int saved[3];
  {
    engine::SqlitePrefs store(path);
    if (!store.IsOpen())
      Fail("a store in a folder of our own did not open");
    if (store.MovedAside() && ReadBytes(*store.MovedAside()) != bytes)
      Fail("the file moved aside is not the file that was there");
    for (int i = 0; i < 3; ++i) {
      const bool has = store.HasKey(kKeys[i]);
      const int value = store.GetInt(kKeys[i], -7);
      if (!has && value != -7)
        Fail(std::string("a missing key read as a value: ") + kKeys[i]);
      saved[i] = value + i + 1;
      store.SetInt(kKeys[i], saved[i]);
    }
    if (!store.Save())
      Fail("a store that opened could not save");
  }
  engine::SqlitePrefs again(path);
  if (!again.IsOpen() || again.MovedAside())
    Fail("a store saved by us did not open cleanly");
  for (int i = 0; i < 3; ++i) {
    if (again.GetInt(kKeys[i], -7) != saved[i])
      Fail(std::string("a saved key read back wrong: ") + kKeys[i]);
  }
  return 0;
}

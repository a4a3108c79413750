// The whole chain of processing stages on one export file of any bytes, in a temporary installation
// made once per process: every stage must end with its files written or with one of the programs'
// errors (dos::Error), never crash, hang or touch memory it does not own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/folders.h"
#include "import/stages/stage_chain.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Installation {
  Installation() : files(dos::makeHostFileSystem()) {
    root = fs::temp_directory_path() / ("stage-chain-fuzz-" + std::to_string(::getpid()));
    for (const char* folder : {"_dat", "_tmp", "_dwg", "_vel"}) fs::create_directories(root / folder);
    const std::string prefix = root.string() + "/";
    site = std::make_unique<suite::Installation>(suite::Installation{
        *files, {prefix, prefix + "_dat/", prefix + "_tmp/", prefix + "_dwg/", prefix + "_vel/"}});
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::unique_ptr<dos::FileSystem> files;
  fs::path root;
  std::unique_ptr<suite::Installation> site;
};

Installation& installation() {
  static Installation once;
  return once;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Installation& inst = installation();
  // The counters start from the same values every time, near enough to their limits to reach them.
  writeBytes(inst.root / "_dat" / "parambas.dat",
             "\"arxnam\",\"FUZZ.txt\",\"\"\r\n\"kodtem\",\"2147483000\",\"\"\r\n\"veltis\",\" 997\",\"\"\r\n");
  writeBytes(inst.root / "_tmp" / "simia00.tmp", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    kestul::runStageChain(*inst.site);
  } catch (const dos::Error&) {
    // A damaged export stops the import with one of its errors: that is the expected end.
  }
  return 0;
}

// The whole chain of processing stages on one export file of any bytes, in an installation held in
// memory: every stage must end with its files written or with one of the programs' errors
// (dos::Error), never crash, hang or touch memory it does not own, and give the same files, byte for
// byte, every time it runs on the same bytes. (How the stages read their records against the field
// rules is fuzz_stage_record's.)
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/folders.h"
#include "import/stages/stage_chain.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"

namespace {

struct Installation {
  Installation() {
    for (const char* folder : {"C:\\FUZZ", "C:\\FUZZ\\_dat", "C:\\FUZZ\\_tmp", "C:\\FUZZ\\_dwg", "C:\\FUZZ\\_vel"})
      files.addFolder(folder);
  }
  testing_support::MemoryFileSystem files;
  suite::Installation site{files, {"C:\\FUZZ\\", "C:\\FUZZ\\_dat\\", "C:\\FUZZ\\_tmp\\", "C:\\FUZZ\\_dwg\\", "C:\\FUZZ\\_vel\\"}};
};

// The stage files and the parameter file after the chain, and the error it stopped with.
struct Outcome {
  std::vector<std::optional<std::string>> files;
  std::optional<dos::ErrorCode> error;
  bool operator==(const Outcome&) const = default;
};

Outcome runChain(Installation& inst, const uint8_t* data, size_t size) {
  inst.files.clearFiles();
  // The counters start from the same values every time, near enough to their limits to reach them.
  inst.files.setFile("C:\\FUZZ\\_dat\\parambas.dat",
                     "\"arxnam\",\"FUZZ.txt\",\"\"\r\n\"kodtem\",\"2147483000\",\"\"\r\n\"veltis\",\" 997\",\"\"\r\n");
  inst.files.setFile("C:\\FUZZ\\_tmp\\simia00.tmp", std::string_view(reinterpret_cast<const char*>(data), size));
  Outcome outcome;
  try {
    kestul::runStageChain(inst.site);
  } catch (const dos::Error& error) {
    // A damaged export stops the import with one of its errors: that is the expected end.
    outcome.error = error.code();
  }
  for (const char* name : {"_tmp\\simia01.tmp", "_tmp\\simia02.tmp", "_tmp\\simia03.tmp", "_tmp\\simia05.tmp",
                           "_tmp\\simia06.tmp", "_tmp\\simia07.tmp", "_dat\\parambas.dat"}) {
    const std::string path = std::string("C:\\FUZZ\\") + name;
    outcome.files.push_back(inst.files.exists(path) ? std::optional<std::string>(inst.files.contents(path)) : std::nullopt);
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Installation inst;
  // The same bytes give the same files every time.
  const Outcome first = runChain(inst, data, size);
  if (!(runChain(inst, data, size) == first)) std::abort();
  return 0;
}

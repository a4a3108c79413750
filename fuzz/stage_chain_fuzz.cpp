// The whole chain of processing stages on one export file of any bytes, in an installation held in
// memory: every stage must end with its files written or with one of the programs' errors
// (dos::Error), never crash, hang or touch memory it does not own.
#include <cstdint>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Installation inst;
  inst.files.clearFiles();
  // The counters start from the same values every time, near enough to their limits to reach them.
  inst.files.setFile("C:\\FUZZ\\_dat\\parambas.dat",
                     "\"arxnam\",\"FUZZ.txt\",\"\"\r\n\"kodtem\",\"2147483000\",\"\"\r\n\"veltis\",\" 997\",\"\"\r\n");
  inst.files.setFile("C:\\FUZZ\\_tmp\\simia00.tmp", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    kestul::runStageChain(inst.site);
  } catch (const dos::Error&) {
    // A damaged export stops the import with one of its errors: that is the expected end.
  }
  return 0;
}

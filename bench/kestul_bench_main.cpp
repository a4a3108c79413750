// kestul_bench: the pieces of an import that the benchmark times one by one, and the inputs it needs.
//
//   kestul_bench stages     the seven stages, simia00.tmp to simia07.tmp    } started in a working
//   kestul_bench register   the duplicate check, plimso.exe and the append  } folder with path.dat,
//   kestul_bench check      the duplicate check alone; prints the flag      } as kestul is
//   kestul_bench per-key [--keys N]  the check read once per key (or for the first N keys of the
//                           list); prints the flag
//   kestul_bench export --member K --lines L --out FILE
//       the K-th optimization export (from 1) of the benchmark's series of sample jobs
//   kestul_bench archive --records N --lines L --out FILE
//       a cut archive of N records: the series' exports of L cuts each, from the first on, each put
//       through the seven stages and appended one field to a line, as the import appends
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/cut_record.h"
#include "common/folders.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/context.h"
#include "import/registration.h"
#include "import/stages/stage_chain.h"
#include "platform/dos/error.h"
#include "platform/services/run_program.h"
#include "sample_export/generator.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeriesSeed = 4242;

sample_export::ExportOptions member(int index, int lines) {
  sample_export::ExportOptions first;
  first.seed = kSeriesSeed;
  first.lines = lines;
  sample_export::ExportOptions options = sample_export::seriesMember(first, index);
  options.lines = lines;
  return options;
}

// The check as the archive's design describes it: the key list is written as the import writes it,
// then for every key the archive is read from its start to the first record with that key or to its
// end.
// With `keys` above 0 only that many keys of the list are looked up.
int perKeyCheck(const kestul::Context& context, long keys) {
  const std::string archive = suite::archiveFile(context.folders());
  if (!context.files().exists(archive)) return 0;
  const std::string cuts = kestul::stageFile(context.site, kestul::kCutsGrouped);
  const std::string list = kestul::stageFile(context.site, kestul::kKeyList);
  suite::CutRecord record;
  {
    suite::TextReader in = suite::TextReader::open(context.files(), cuts);
    suite::readCutRecord(in, record);
    auto current = suite::registrationKeyOf(record);
    suite::TextReader again = suite::TextReader::open(context.files(), cuts);
    suite::TextWriter out = suite::TextWriter::open(context.files(), list, dos::OpenMode::Output);
    out.writeRecord(current);
    while (!again.atEnd()) {
      suite::readCutRecord(again, record);
      auto key = suite::registrationKeyOf(record);
      if (key != current) {
        out.writeRecord(key);
        current = key;
      }
    }
    out.close();
  }
  int registered = 0;
  suite::TextReader keyList = suite::TextReader::open(context.files(), list);
  std::array<std::string, 5> key;
  for (long n = 0; !keyList.atEnd() && (keys <= 0 || n < keys); ++n) {
    keyList.readFields(key);
    suite::TextReader in = suite::TextReader::open(context.files(), archive);
    while (!in.atEnd()) {
      suite::readCutRecord(in, record);
      if (suite::registrationKeyOf(record) == key) {
        registered = 1;
        break;
      }
    }
  }
  return registered;
}

std::string g_command;
long g_keys = 0;

void body(dos::System& system) {
  kestul::Context context{system, {system.files, suite::loadFolders(system.files)}};
  if (g_command == "stages") {
    kestul::runStageChain(context.site);
  } else if (g_command == "register") {
    kestul::registerOptimization(context);
  } else if (g_command == "check") {
    std::printf("%d\n", kestul::checkAlreadyRegistered(context) ? 1 : 0);
  } else if (g_command == "per-key") {
    std::printf("%d\n", perKeyCheck(context, g_keys));
  }
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The series' exports through the stages in a scratch installation beside the archive.
void makeArchive(long records, int lines, const fs::path& out) {
  const fs::path scratch = fs::path(out).concat(".work");
  fs::remove_all(scratch);
  fs::create_directories(scratch / "_tmp");
  fs::create_directories(scratch / "_dat");
  fs::copy_file(INSTALL_TEMPLATE, scratch / "_dat" / "parambas.dat");  // the counters as installed
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  const std::string root = fs::absolute(scratch).string() + "/";
  suite::Installation site{*files, {root, root + "_dat/", root + "_tmp/", root + "_dwg/", root + "_vel/"}};
  suite::TextWriter archive = suite::TextWriter::open(*files, fs::absolute(out).string(), dos::OpenMode::Output);
  long done = 0;
  for (int index = 1; done < records; ++index) {
    const int take = static_cast<int>(std::min<long>(lines, records - done));
    writeBytes(scratch / "_tmp" / "simia00.tmp", sample_export::generateExport(member(index, take)));
    kestul::runStageChain(site);
    suite::TextReader in = suite::TextReader::open(*files, root + "_tmp/simia07.tmp");
    while (!in.atEnd()) archive.writeRecord({in.readField()});
    done += take;
  }
  archive.close();
  fs::remove_all(scratch);
}

const char* option(int argc, char** argv, std::string_view name) {
  for (int i = 2; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  std::fprintf(stderr, "kestul_bench %s: %.*s is missing\n", argv[1], static_cast<int>(name.size()), name.data());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kestul_bench stages|register|check|per-key|export|archive ...\n");
    return 2;
  }
  g_command = argv[1];
  try {
    if (g_command == "export") {
      writeBytes(option(argc, argv, "--out"), sample_export::generateExport(member(std::atoi(option(argc, argv, "--member")),
                                                                                 std::atoi(option(argc, argv, "--lines")))));
      return 0;
    }
    if (g_command == "archive") {
      makeArchive(std::atol(option(argc, argv, "--records")), std::atoi(option(argc, argv, "--lines")),
                  option(argc, argv, "--out"));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestul_bench %s: %s\n", argv[1], e.what());
    return 1;
  }
  if (g_command == "per-key" && argc > 3 && std::string_view(argv[2]) == "--keys") g_keys = std::atol(argv[3]);
  if (g_command != "stages" && g_command != "register" && g_command != "check" && g_command != "per-key") {
    std::fprintf(stderr, "kestul_bench: unknown command %s\n", argv[1]);
    return 2;
  }
  return dos::runProgram(body);
}

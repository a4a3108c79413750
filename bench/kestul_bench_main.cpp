// kestul_bench: the pieces of an import that the benchmark times one by one, and the inputs it needs.
//
//   kestul_bench stages     the seven stages, simia00.tmp to simia07.tmp    } started in a working
//                           (--each: the time of each)                     }
//   kestul_bench register   the duplicate check, plimso.exe and the append  } folder with path.dat,
//   kestul_bench check      the duplicate check alone; prints the flag      } as kestul is
//   kestul_bench export --member K --lines L [--shape sample|dense] --out FILE
//       the K-th optimization export (from 1) of the benchmark's series of sample jobs, in the sample
//       shape or the dense one (sample_export/generator.h)
//   kestul_bench read FILE [ROUNDS]
//       reads every cut record of a stage file as the stages read it, ROUNDS times (1); prints the
//       time per record and per MB
//   kestul_bench archive --records N --lines L --out FILE
//       a cut archive of N records: the series' exports of L cuts each, from the first on, each put
//       through the seven stages and appended one field to a line, as the import appends
#include <chrono>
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
#include "import/stages/stage_record.h"
#include "platform/dos/error.h"
#include "platform/services/run_program.h"
#include "sample_export/generator.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeriesSeed = 4242;

sample_export::ExportOptions member(int index, int lines, sample_export::Shape shape = sample_export::Shape::Sample) {
  sample_export::ExportOptions first;
  first.shape = shape;
  first.seed = kSeriesSeed;
  first.lines = lines;
  sample_export::ExportOptions options = sample_export::seriesMember(first, index);
  options.lines = lines;
  return options;
}

std::string g_command;
bool g_eachStage = false;  // stages --each

void body(dos::System& system) {
  kestul::Context context{system, {system.files, suite::loadFolders(system.files)}};
  if (g_command == "stages") {
    for (const kestul::Stage& stage : kestul::kStageChain) {
      const auto start = std::chrono::steady_clock::now();
      stage.run(context.site);
      if (g_eachStage)
        std::printf("%.*s %.1f ms\n", static_cast<int>(stage.output.size()), stage.output.data(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  } else if (g_command == "register") {
    kestul::registerOptimization(context);
  } else if (g_command == "check") {
    std::printf("%d\n", kestul::checkAlreadyRegistered(context) ? 1 : 0);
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

// The stages' record reading alone, over a stage file from the page cache.
void readRecords(const std::string& path, int rounds) {
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  const std::string absolute = fs::absolute(path).string();
  long records = 0;
  size_t checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    suite::TextReader in = suite::TextReader::open(*files, absolute);
    kestul::StageRecord record;
    while (!in.atEnd()) {
      record.read(in);
      checksum += record[1].size();
      ++records;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double megabytes = static_cast<double>(fs::file_size(path)) * rounds / 1e6;
  std::printf("%ld records: %.1f ns a record, %.3f ms a MB (%zu)\n", records, seconds * 1e9 / static_cast<double>(records),
              seconds * 1e3 / megabytes, checksum);
}

const char* option(int argc, char** argv, std::string_view name, const char* otherwise = nullptr) {
  for (int i = 2; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  if (otherwise != nullptr) return otherwise;
  std::fprintf(stderr, "kestul_bench %s: %.*s is missing\n", argv[1], static_cast<int>(name.size()), name.data());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kestul_bench stages|register|check|export|read|archive ...\n");
    return 2;
  }
  g_command = argv[1];
  g_eachStage = g_command == "stages" && argc > 2 && std::string_view(argv[2]) == "--each";
  try {
    if (g_command == "export") {
      const std::string_view shape = option(argc, argv, "--shape", "sample");
      if (shape != "sample" && shape != "dense") {
        std::fprintf(stderr, "kestul_bench export: --shape is sample or dense\n");
        return 2;
      }
      writeBytes(option(argc, argv, "--out"),
                 sample_export::generateExport(member(std::atoi(option(argc, argv, "--member")),
                                                      std::atoi(option(argc, argv, "--lines")),
                                                      shape == "dense" ? sample_export::Shape::Dense
                                                                       : sample_export::Shape::Sample)));
      return 0;
    }
    if (g_command == "read") {
      if (argc < 3) throw std::invalid_argument("read needs a file");
      readRecords(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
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
  if (g_command != "stages" && g_command != "register" && g_command != "check") {
    std::fprintf(stderr, "kestul_bench: unknown command %s\n", argv[1]);
    return 2;
  }
  return dos::runProgram(body);
}

// sample_export: writes sample optimization exports for trying out the import.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sample_export/generator.h"

namespace {

constexpr std::string_view kUsage =
    "usage: sample_export [--seed N] [--lines N] [--job NAME] [--job-number N] --out FILE\n"
    "       sample_export [--seed N] [--lines N] [--job NAME] [--job-number N] --count N --dir FOLDER\n"
    "\n"
    "Writes optimization exports as the optimizer makes them: one fixed-column line of 296 bytes per\n"
    "cut, CR LF, Windows-1253 Greek. The same arguments always give the same bytes.\n"
    "\n"
    "  --seed N        seed of the generator (default 1)\n"
    "  --lines N       cuts per file (default 40)\n"
    "  --job NAME      job name, UTF-8, up to 20 characters (default: a sample job chosen by the seed)\n"
    "  --job-number N  job number, 1 to 999999 (default: drawn from the seed)\n"
    "  --out FILE      the file to write\n"
    "  --count N       write N files OPT1.TXT ... OPTN.TXT into FOLDER (created when missing), each\n"
    "                  another job, made with the seeds S, S+1, ... where S is the --seed\n"
    "  --dir FOLDER    the folder for --count\n";

struct Arguments {
  sample_export::ExportOptions options;
  std::string out;
  std::string dir;
  int count = 0;
};

long number(std::string_view option, const char* text, long low, long high) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < low || value > high) {
    throw std::invalid_argument(std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                                std::to_string(high));
  }
  return value;
}

Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) throw std::invalid_argument("unknown option or missing value: " + std::string(option));
    const char* value = argv[++i];
    if (option == "--seed") {
      args.options.seed = static_cast<uint32_t>(number(option, value, 0, 4294967295L));
    } else if (option == "--lines") {
      args.options.lines = static_cast<int>(number(option, value, 1, 1000000));
    } else if (option == "--job") {
      args.options.job = value;
    } else if (option == "--job-number") {
      args.options.jobNumber = static_cast<int>(number(option, value, 1, 999999));
    } else if (option == "--out") {
      args.out = value;
    } else if (option == "--count") {
      args.count = static_cast<int>(number(option, value, 1, 999));
    } else if (option == "--dir") {
      args.dir = value;
    } else {
      throw std::invalid_argument("unknown option: " + std::string(option));
    }
  }
  if (args.count > 0 ? (args.dir.empty() || !args.out.empty()) : (args.out.empty() || !args.dir.empty())) {
    throw std::invalid_argument("give either --out FILE, or --count N with --dir FOLDER");
  }
  return args;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Arguments args = parse(argc, argv);
    if (args.count == 0) {
      write(args.out, sample_export::generateExport(args.options));
      return 0;
    }
    std::filesystem::create_directories(args.dir);
    for (int index = 1; index <= args.count; ++index) {
      std::filesystem::path path = std::filesystem::path(args.dir) / ("OPT" + std::to_string(index) + ".TXT");
      write(path, sample_export::generateExport(sample_export::seriesMember(args.options, index)));
    }
    return 0;
  } catch (const std::invalid_argument& error) {
    std::cerr << "sample_export: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "sample_export: " << error.what() << "\n";
    return 1;
  }
}

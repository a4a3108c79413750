// sample_export: writes sample optimization exports for trying out the import.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "sample_export/generator.h"

namespace {

// Printed in two places by main and parse: on standard output for --help, with exit code 0, and on
// standard error behind the message of a std::invalid_argument, with exit code 2. The defaults and
// ranges it names are not taken from the code below, so a limit changed in parse has to be changed
// here by hand.
constexpr std::string_view kUsage =
    "usage: sample_export [--seed N] [--lines N] [--job NAME] [--job-number N] [--shape S] --out FILE\n"
    "       sample_export [--seed N] [--lines N] [--job NAME] [--job-number N] [--shape S] --count N --dir FOLDER\n"
    "\n"
    "Writes optimization exports as the optimizer makes them: one fixed-column line of 296 bytes per\n"
    "cut, CR LF, Windows-1253 Greek. The same arguments always give the same bytes.\n"
    "\n"
    "  --seed N        seed of the generator (default 1)\n"
    "  --lines N       cuts per file (default 40)\n"
    "  --job NAME      job name, UTF-8, up to 20 characters (default: a sample job chosen by the seed)\n"
    "  --job-number N  job number, 1 to 999999 (default: drawn from the seed)\n"
    "  --shape S       sample (default), or dense: every text column full of long Greek texts and\n"
    "                  the number columns in every form their widths allow\n"
    "  --out FILE      the file to write\n"
    "  --count N       write N files OPT1.TXT ... OPTN.TXT into FOLDER (created when missing), each\n"
    "                  another job, made with the seeds S, S+1, ... where S is the --seed\n"
    "  --dir FOLDER    the folder for --count\n";

// What parse hands to main. Either out is set, or count and dir are; parse refuses other mixtures,
// so main tests count alone.
struct Arguments {
  sample_export::ExportOptions options;
  std::string out;
  std::string dir;
  // 0 means --count was not given: the option itself accepts no less than 1.
  int count = 0;
};

// long long: a seed goes up to 2^32 - 1, beyond a long on Windows.
long long number(std::string_view option, const char* text, long long low, long long high) {
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // The empty text needs its own test: strtoll gives 0 for it and leaves end on the closing zero,
  // so --seed "" would pass as seed 0. "12x" fails because end stops at the x. A number too large
  // for long long comes back as the type's limit, which lies outside the ranges parse passes.
  if (*text == '\0' || *end != '\0' || value < low || value > high) {
    throw std::invalid_argument(std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                                std::to_string(high));
  }
  return value;
}

// Reads the arguments from left to right as pairs of option and value, so an option given twice
// keeps its last value. --help ends the process as soon as it is reached, before the check of the
// combination at the end.
Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) throw std::invalid_argument("unknown option or missing value: " + std::string(option));
    // The next argument is the value whatever it looks like: in "--lines -5" the -5 reaches
    // number(), which refuses it as below 1.
    const char* value = argv[++i];
    if (option == "--seed") {
      args.options.seed = static_cast<uint32_t>(number(option, value, 0, 4294967295LL));
    } else if (option == "--lines") {
      args.options.lines = static_cast<int>(number(option, value, 1, 1000000));
    } else if (option == "--job") {
      args.options.job = value;
    } else if (option == "--job-number") {
      args.options.jobNumber = static_cast<int>(number(option, value, 1, 999999));
    } else if (option == "--shape") {
      if (std::string_view(value) != "sample" && std::string_view(value) != "dense")
        throw std::invalid_argument("--shape is sample or dense");
      args.options.shape = std::string_view(value) == "dense" ? sample_export::Shape::Dense : sample_export::Shape::Sample;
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
  // With --count, --dir is required and --out refused; without it, the reverse. So "--count 3
  // --out a.txt" fails, and so does "--out a.txt --dir b". An empty value counts as not given.
  if (args.count > 0 ? (args.dir.empty() || !args.out.empty()) : (args.out.empty() || !args.dir.empty())) {
    throw std::invalid_argument("give either --out FILE, or --count N with --dir FOLDER");
  }
  return args;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  // Binary, because text mode on Windows would put another CR before the LF of each CR LF and
  // break the fixed line length. A file that is there already is replaced.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Closed before the test, so that a failure while the last buffered bytes go to disk is noticed
  // too.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

#ifdef _WIN32
// The arguments in UTF-8 as on POSIX (a job name is Greek); the runtime's argv has the ANSI code page.
std::vector<std::string> utf8Arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    // The length -1 makes the size include the closing zero, so the string is made one shorter;
    // the second call puts that zero on the string's own terminator.
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    arguments.push_back(std::move(text));
  }
  ::LocalFree(wide);
  return arguments;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  std::vector<std::string> utf8 = utf8Arguments();
  std::vector<char*> utf8Pointers;
  // The pointers lead into the strings of utf8, which therefore has to stay unchanged until parse
  // is done with them.
  for (std::string& argument : utf8) utf8Pointers.push_back(argument.data());
  utf8Pointers.push_back(nullptr);
  argc = static_cast<int>(utf8.size());
  argv = utf8Pointers.data();
#endif
  try {
    Arguments args = parse(argc, argv);
    if (args.count == 0) {
      write(args.out, sample_export::generateExport(args.options));
      return 0;
    }
    std::filesystem::create_directories(args.dir);
    // Counts from 1, so --count 3 gives OPT1.TXT to OPT3.TXT. A failure on the way leaves the
    // files already written in place.
    for (int index = 1; index <= args.count; ++index) {
      std::filesystem::path path = std::filesystem::path(args.dir) / ("OPT" + std::to_string(index) + ".TXT");
      write(path, sample_export::generateExport(sample_export::seriesMember(args.options, index)));
    }
    return 0;
  } catch (const std::invalid_argument& error) {
    // Bad usage gives exit code 2, other failures, such as a file that cannot be written, give 1.
    // This handler must stand first, since std::invalid_argument is a std::exception as well.
    std::cerr << "sample_export: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "sample_export: " << error.what() << "\n";
    return 1;
  }
}

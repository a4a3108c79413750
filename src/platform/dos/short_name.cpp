/*
 * Builds the 8.3 names of a folder and matches them against DOS patterns. Naming takes two passes
 * over the folder's list: names that already fit are claimed first, in a set of taken names that
 * starts with the aliases given before, and the rest then get numbered aliases checked against the
 * same set, so a result depends on the whole list and its order. Matching brings pattern and name
 * into the same eleven-character form and compares them place by place. Text is handled as bytes
 * and only ASCII letters change case.
 */
#include "platform/dos/short_name.h"

#include <algorithm>
#include <set>

namespace dos {

namespace {

// The characters DOS allows in a short name, all of them ASCII.
bool isShortNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits alone decide.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters of a long name that an alias keeps, one whole UTF-8 character at a time: blanks and
// dots are dropped, and a character DOS does not allow, any letter beyond ASCII among them, becomes
// one "_".
std::string aliasChars(std::string_view part) {
  std::string out;
  for (size_t at = 0; at < part.size();) {
    char c = part[at];
    size_t end = at + 1;
    // A stray continuation byte is below 0xC0 and stands for itself, giving one "_" of its own:
    // "bad" and two such bytes become "BAD__".
    if (static_cast<unsigned char>(c) >= 0xC0)  // a lead byte takes its continuation bytes with it
      while (end < part.size() && isContinuationByte(part[end])) ++end;
    at = end;
    if (c == ' ' || c == '.') continue;
    out += isShortNameChar(static_cast<unsigned char>(c)) ? upper(c) : '_';
  }
  return out;
}

// The last dot splits off the extension, and earlier dots are dropped with the blanks:
// "LONG.NAME.html" with number 1 gives the stem "LONGNAME" and so "LONGNA~1.HTM".
std::string aliasFor(std::string_view hostName, int number) {
  std::string_view stem = hostName;
  std::string_view extension;
  // Leading dots belong to the name, not to an extension.
  size_t firstReal = hostName.find_first_not_of('.');
  size_t dot = hostName.rfind('.');
  // In ".profile" the only dot stands before the first real character, so the whole name is the
  // stem and the alias is "PROFIL~1".
  if (dot != std::string_view::npos && firstReal != std::string_view::npos && dot > firstReal) {
    stem = hostName.substr(0, dot);
    extension = hostName.substr(dot + 1);
  }
  std::string base = aliasChars(stem);
  std::string tail = "~" + std::to_string(number);
  // The tail takes its room from the base: "~1" leaves six characters of it, "~10" only five.
  base = base.substr(0, std::min<size_t>(base.size(), 8 - tail.size()));
  std::string ext = aliasChars(extension).substr(0, 3);
  std::string alias = base + tail;
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

}  // namespace

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Comparing byte lengths is enough, because upper turns one byte into one byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The split is at the first dot, so a second one lands in the extension and fails as a character:
// "a.b.c" has the extension "b.c".
bool fitsShortName(std::string_view hostName) {
  size_t dot = hostName.find('.');
  std::string_view name = hostName.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : hostName.substr(dot + 1);
  if (name.empty() || name.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return isShortNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(name) && valid(extension);
}

std::vector<std::string> shortNamesFor(const std::vector<std::string>& hostNames) {
  return shortNamesKeeping(hostNames, {});
}

bool isAlias(std::string_view hostName, std::string_view shortName) {
  // The second test catches a name that fits but lost its capitals to an earlier entry: "A.TXT"
  // after "a.txt" is shown as "A~1.TXT".
  return !fitsShortName(hostName) || upperCase(hostName) != shortName;
}

std::vector<std::string> shortNamesKeeping(const std::vector<std::string>& hostNames,
                                           const std::map<std::string, std::string>& given) {
  std::vector<std::string> shortNames(hostNames.size());
  std::set<std::string> taken;
  // Reserved before any name is looked at, so a new file "note~1.txt" cannot claim an alias
  // "NOTE~1.TXT" given earlier; it becomes "NOTE~1~1.TXT".
  for (const auto& [hostName, alias] : given) taken.insert(alias);
  std::vector<size_t> needAlias;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (auto kept = given.find(hostNames[i]); kept != given.end()) {
      shortNames[i] = kept->second;
      continue;
    }
    std::string upperName = upperCase(hostNames[i]);
    // The insert runs only for a name that fits, and fails when the capitals are taken already;
    // such an entry waits for the second pass.
    if (fitsShortName(hostNames[i]) && taken.insert(upperName).second) {
      shortNames[i] = upperName;
    } else {
      needAlias.push_back(i);
    }
  }
  // Must follow the full first pass: with "NOTE.TXTX" before "note~1.txt", the first finds
  // "NOTE~1.TXT" taken and gets "NOTE~2.TXT".
  for (size_t i : needAlias) {
    for (int number = 1;; ++number) {
      std::string alias = aliasFor(hostNames[i], number);
      if (taken.insert(alias).second) {
        shortNames[i] = alias;
        break;
      }
    }
  }
  return shortNames;
}

namespace {

// The eleven-character form DOS compares: name padded to 8, extension padded to 3.
std::string patternForm(std::string_view pattern) {
  std::string out(11, ' ');
  size_t dot = pattern.find('.');
  std::string_view parts[2] = {pattern.substr(0, dot),
                               dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1)};
  size_t widths[2] = {8, 3};
  size_t offset = 0;
  for (int p = 0; p < 2; ++p) {
    for (size_t i = 0; i < widths[p] && i < parts[p].size(); ++i) {
      if (parts[p][i] == '*') {
        std::fill(out.begin() + static_cast<long>(offset + i), out.begin() + static_cast<long>(offset + widths[p]), '?');
        break;
      }
      out[offset + i] = upper(parts[p][i]);
    }
    offset += widths[p];
  }
  return out;
}

std::string nameForm(std::string_view shortName) {
  NameParts parts = splitShortName(shortName);
  std::string out(11, ' ');
  for (size_t i = 0; i < 8 && i < parts.name.size(); ++i) out[i] = upper(parts.name[i]);
  for (size_t i = 0; i < 3 && i < parts.extension.size(); ++i) out[8 + i] = upper(parts.extension[i]);
  return out;
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view shortName) {
  std::string want = patternForm(pattern);
  std::string have = nameForm(shortName);
  for (size_t i = 0; i < 11; ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

NameParts splitShortName(std::string_view shortName) {
  size_t dot = shortName.find('.');
  if (dot == std::string_view::npos) return {std::string(shortName), {}};
  return {std::string(shortName.substr(0, dot)), std::string(shortName.substr(dot + 1))};
}

}  // namespace dos

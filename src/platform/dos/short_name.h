// DOS file names as the programs see them: 8.3 names, the aliases under which DOS shows long host
// names, and wildcard matching.
//
// A host name that fits 8.3 (one to eight name characters, an optional extension of up to three, only
// characters DOS allows, which are all ASCII) is shown in capitals: "x.txt" is "X.TXT". Any other name
// gets an alias as DOS gives long names: up to six characters of the name, "~" and a number, and the
// first three characters of the extension ("Optimization 2026.txt" is "OPTIMI~1.TXT"). An alias counts
// whole UTF-8 characters, never bytes: blanks and dots are left out, and every other character DOS
// does not allow, any letter beyond ASCII among them, becomes one "_" ("AΣχέδιο 1.png" is
// "A_____~1.PNG"). Short names are therefore always ASCII, the same on every host. Aliases are
// numbered in the folder's order, never colliding with another name of the folder.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

bool fitsShortName(std::string_view hostName);

// The short names of a folder's entries, given in the folder's order; one per entry, upper case.
std::vector<std::string> shortNamesFor(const std::vector<std::string>& hostNames);

// The same, except that an entry given an alias before (`given`: host name to alias) keeps it, and no
// other entry takes one of those aliases, even when its own entry is gone: within a run an alias
// keeps meaning the file it was first given to. With nothing given it is shortNamesFor.
std::vector<std::string> shortNamesKeeping(const std::vector<std::string>& hostNames,
                                           const std::map<std::string, std::string>& given);

// Whether a short name is an alias given to its entry (not the host name itself in capitals).
bool isAlias(std::string_view hostName, std::string_view shortName);

// DOS wildcard matching of a short name against a pattern such as "*.txt", "???.zip" or "sorpa*.*".
// "*" fills the rest of the name (8) or extension (3) part with "?", and "?" matches any character or
// the padding after a short part. A pattern without a dot matches only names without extension.
// Letter case is ignored.
bool matchesPattern(std::string_view pattern, std::string_view shortName);

bool hasWildcard(std::string_view text);

// Name and extension of a short name ("OPTIM1.TXT" gives "OPTIM1" and "TXT").
struct NameParts {
  std::string name;
  std::string extension;
};
NameParts splitShortName(std::string_view shortName);

// ASCII upper case (a-z only); every other byte, Greek letters included, stays. Also the stages'
// text helper (common/text_helpers.h).
std::string upperCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace dos

// The parameter file: key/value records in datDir + "parambas.dat", three fields to a record (key,
// value, a third field carried along unchanged). The file is opened anew on every call; nothing is
// cached. Neither program creates the file or adds a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/folders.h"

namespace suite {

// The keys: parameter_keys.h. A parameter file that reads past its end (a last record of fewer than
// three fields) and whose lines end in LF alone gets lineEndDetail's text in the error's detail.

// The value of the first record whose key equals `key` exactly; nothing without such a record (the
// caller keeps its own default: `getParam(site, key).value_or("")`). A missing file is "File not
// found"; a last record of fewer than three fields "Input past end of file".
std::optional<std::string> getParam(const Installation& site, std::string_view key);

// Replaces the value of every record with the key; a missing key adds nothing. The records are
// written to tmpDir + "parambas.tmp", which is flushed to disk and then moved over parambas.dat in one
// step, so that parambas.dat holds at every instant either the old records or the new ones, whole.
void setParam(const Installation& site, std::string_view key, std::string_view value);

// When the parameter file's lines end in LF alone where CR LF is needed (as an editor of another
// system saves them), so that its fields do not fall into records of three: that, and how to mend
// it, naming the file as the host does. Empty when every line ends in CR LF, or the file cannot be
// read. Looks only at the data before an end-of-file mark (1Ah).
std::string lineEndDetail(dos::FileSystem& files, std::string_view parameterFile);

}  // namespace suite

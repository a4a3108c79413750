// The parameter file: key/value records in datDir + "parambas.dat", three fields to a record (key,
// value, a third field carried along unchanged). The file is opened anew on every call; nothing is
// cached. Neither program creates the file or adds a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/folders.h"

namespace suite {

// The value of the first record whose key equals `key` exactly; nothing without such a record (the
// caller keeps its own default: `getParam(site, key).value_or("")`). A missing file is "File not
// found"; a last record of fewer than three fields "Input past end of file". The keys: parameter_keys.h.
std::optional<std::string> getParam(const Installation& site, std::string_view key);

// Replaces the value of every record with the key; a missing key adds nothing. The records are
// written to tmpDir + "parambas.tmp", which is flushed to disk and then moved over parambas.dat in one
// step, so that parambas.dat holds at every instant either the old records or the new ones, whole.
void setParam(const Installation& site, std::string_view key, std::string_view value);

}  // namespace suite

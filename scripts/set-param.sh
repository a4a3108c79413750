#!/usr/bin/env bash
# Sets the value of a key in a parameter file (parambas.dat), as the programs would: every record
# with the key gets the value; its third field and every other record stay as they are.
#
#   scripts/set-param.sh FILE KEY VALUE
set -euo pipefail
file="$1" key="$2" value="$3"
KEY="$key" VALUE="$value" awk '
  BEGIN { prefix = "\"" ENVIRON["KEY"] "\",\"" }
  index($0, prefix) == 1 {
    rest = substr($0, length(prefix) + 1)
    $0 = prefix ENVIRON["VALUE"] substr(rest, index(rest, "\""))
  }
  { print }
' "$file" >"$file.new"
mv "$file.new" "$file"

#!/usr/bin/env bash
# Sets up, builds and runs velquorin with the given arguments. Only the report reaches
# standard output; setup and build messages go to standard error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target velquorin
exec "$root/build/velquorin" "$@"

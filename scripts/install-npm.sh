#!/usr/bin/env bash
# Installs the script libraries of the program's local web pages (the
# equation page's MathLive) from the npm registry into scripts/npm/node_modules,
# exactly as scripts/npm/package-lock.json pins them (versions and integrity
# hashes; `npm ci` refuses anything else). Idempotent: an install that matches
# the lock file is kept. Without npm or the registry the build still works,
# without the equation page; under CI=true that is an error.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="$here/npm"
stamp="$dir/node_modules/.installed-lock.sha256"

fail() {
  echo "install-npm: $*" >&2
  if [[ "${CI:-}" == "true" ]]; then exit 1; fi
  echo "install-npm: going on without it (the equation page is left out of the build)" >&2
  exit 0
}

want="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" && -f "$dir/node_modules/mathlive/mathlive.min.js" ]]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "Installing: nodejs npm"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm ||
    fail "npm could not be installed"
fi
echo "Installing the web page libraries (npm ci in $dir)"
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) || fail "npm ci failed"
echo "$want" > "$stamp"

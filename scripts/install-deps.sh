#!/usr/bin/env bash
# Installs every Debian package the project needs (the lists in
# scripts/packages/*.txt). Idempotent: when everything is there it only checks.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
# One dpkg-query for the whole list (one per package took seconds): it names
# every installed package both plainly and with its architecture, so that
# "name" and "name:arch" entries of the lists are both found.
declare -A installed=()
while IFS=$'\t' read -r name binname status; do
  [[ "$status" == "install ok installed" ]] || continue
  installed["$name"]=1
  installed["$binname"]=1
done < <(dpkg-query -W -f='${Package}\t${binary:Package}\t${Status}\n' 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Packages whose files tests read as they stand (scripts/packages/documents/*.txt):
# fetched into one folder, never installed; the tests unpack them themselves.
docs_dir="${XQV_TEST_PACKAGES:-/usr/local/share/xqv/test-packages}"
mapfile -t docs < <(cat "$here"/packages/documents/*.txt 2>/dev/null | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing_docs=()
for p in "${docs[@]}"; do
  compgen -G "$docs_dir/${p}_*.deb" >/dev/null || missing_docs+=("$p")
done
if ((${#missing_docs[@]})); then
  echo "Fetching: ${missing_docs[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO mkdir -p "$docs_dir"
  $SUDO apt-get update -qq
  (cd "$docs_dir" && $SUDO apt-get download -qq "${missing_docs[@]}")
fi
# The script libraries of the program's local web pages (npm, pinned by a lock file).
"$here/install-npm.sh"

#!/usr/bin/env bash
# art-bundle.sh <artgen> <resource folder>: draws the art bundle into the resource folder,
# or copies it from a bundle that the same generator drew before. The art depends only on
# the generator and the libraries it runs on (its own sources are compiled into it), and
# every build of the tree makes the same generator, so the product, sanitizer and package
# builds draw the art once between them. Bundles are kept in
# ~/.cache/lumaro-art/<key>/ (the newest three); LUMARO_ART_CACHE=off draws every time.
set -euo pipefail

artgen=$1
out=$2

if [[ "${LUMARO_ART_CACHE:-on}" == off ]]; then
  exec "$artgen" --out "$out"
fi

# The key: the generator's bytes and the name, size and date of every library it loads.
key=$(
  {
    sha256sum <"$artgen"
    ldd "$artgen" 2>/dev/null | awk '$3 ~ /^\// {print $3}' | sort -u | while read -r lib; do
      stat -L -c '%n %s %Y' "$lib"
    done
  } | sha256sum | cut -c1-24
)
cache="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/lumaro-art"
bundle="$cache/$key"

if [[ ! -f "$bundle/.complete" ]]; then
  mkdir -p "$cache"
  # Drawn beside the cache and moved in whole, so a bundle there is never half drawn and
  # two builds drawing at once each keep their own.
  work=$(mktemp -d "$cache/.drawing.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  "$artgen" --out "$work/art"
  touch "$work/art/.complete"
  if ! mv -T "$work/art" "$bundle" 2>/dev/null; then
    # Another build put the same bundle there first: theirs is as good.
    [[ -f "$bundle/.complete" ]] || { echo "art-bundle: cannot keep the art in $bundle" >&2; exit 1; }
  fi
  # The oldest bundles go; the newest three stay.
  ls -1dt "$cache"/*/ 2>/dev/null | tail -n +4 | while read -r old; do rm -rf "$old"; done
else
  touch "$bundle"
fi

mkdir -p "$out"
# A copy, not links: the build writes other files into the folder.
cp -R "$bundle/." "$out/"
rm -f "$out/.complete"

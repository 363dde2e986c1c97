#!/usr/bin/env bash
# The compiler launcher: runs the compile through ccache. CMake hands the compiler the
# precompiled header it reuses as absolute paths inside the build folder after -Xclang, where
# ccache does not make paths relative to CCACHE_BASEDIR; the compile runs in the build
# folder, so such paths are given relative to it. Builds of the tree in other folders with
# the same flags (the product and sanitizer builds' test programs) then find each other's
# objects, precompiled headers included.
here="$PWD/"
args=()
for arg in "$@"; do
  if [[ "$arg" == "$here"* ]]; then
    args+=("${arg#"$here"}")
  else
    args+=("$arg")
  fi
done
exec "${LUMARO_CCACHE:-ccache}" "${args[@]}"

#!/usr/bin/env bash
# The compiler launcher: runs the compile through ccache. CMake hands the compiler the
# precompiled header it reuses as absolute paths inside the build folder after -Xclang, where
# ccache does not make paths relative to CCACHE_BASEDIR; the compile runs in the build
# folder, so such paths are given relative to it. Builds of the tree in other folders with
# the same flags (the product and sanitizer builds' test programs) then find each other's
# objects, precompiled headers included.
#
# A precompiled header records the absolute paths of the files it was made from, and the
# compiler refuses it when one of them is gone. So a precompiled header is made from a copy
# of CMake's two generated files kept beside the compiler cache, in
# ~/.cache/lumaro-pch/<content hash>/ (outside the tree, where ccache leaves the path as
# it is), which every build folder shares and which is written again whenever it is
# missing; and that copy names the tree's absolute place, so a cached header is only ever
# reused by builds of the tree in the same place, where every path it records exists.
here="$PWD/"
args=()
for arg in "$@"; do
  if [[ "$arg" == "$here"* ]]; then
    args+=("${arg#"$here"}")
  else
    args+=("$arg")
  fi
done

emits_pch=0
for arg in "${args[@]}"; do
  [[ "$arg" == -emit-pch ]] && emits_pch=1
done
if (( ! emits_pch )) || [[ -z "${CCACHE_BASEDIR:-}" ]]; then
  exec "${LUMARO_CCACHE:-ccache}" "${args[@]}"
fi

header="" source="" depfile=""
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    *cmake_pch.hxx) [[ "${args[i - 1]:-}" == -Xclang && -z "$header" ]] && header="${args[i]}" ;;
    *cmake_pch.hxx.cxx) source="${args[i]}" ;;
    -MF) depfile="${args[i + 1]:-}" ;;
  esac
done
if [[ -z "$header" || -z "$source" || ! -f "$header" || ! -f "$source" ]]; then
  exec "${LUMARO_CCACHE:-ccache}" "${args[@]}"
fi

place="$(cd "$CCACHE_BASEDIR" && pwd -P)"
home_line="/* made for the tree at ${place} */"
hash="$( { cat "$header"; printf '\n--\n'; cat "$source"; printf '%s\n' "$home_line"; } \
  | sha1sum | cut -c1-16)"
stable="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/lumaro-pch/${hash}"
mkdir -p "$stable"
write_copy() { # <from> <to> [extra line]: atomically, so a reader never sees half a file
  [[ -f "$2" ]] && return 0
  local tmp
  tmp="$(mktemp "$2.XXXXXX")"
  cat "$1" >"$tmp"
  [[ -n "${3:-}" ]] && printf '%s\n' "$3" >>"$tmp"
  mv -f "$tmp" "$2"
}
write_copy "$header" "$stable/cmake_pch.hxx"
write_copy "$source" "$stable/cmake_pch.hxx.cxx" "$home_line"

for ((i = 0; i < ${#args[@]}; i++)); do
  [[ "${args[i]}" == "$header" ]] && args[i]="$stable/cmake_pch.hxx"
  [[ "${args[i]}" == "$source" ]] && args[i]="$stable/cmake_pch.hxx.cxx"
done

"${LUMARO_CCACHE:-ccache}" "${args[@]}"
rc=$?
# The build folder's own generated files stay inputs of the header for the build tool.
if (( rc == 0 )) && [[ -n "$depfile" && -f "$depfile" ]]; then
  sed -i "1s|:|: ${source} ${header}|" "$depfile"
fi
exit "$rc"

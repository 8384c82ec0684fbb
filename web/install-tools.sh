#!/usr/bin/env bash
# Installs the Debian packages the browser build needs (emscripten, and
# chromium for the browser test) when they are missing and we may: as
# root, with apt-get. Exits 1 when one is still missing afterwards.
set -u
missing=()
for tool in "$@"; do
  case "$tool" in
    emscripten) command -v emcc >/dev/null || missing+=(emscripten) ;;
    chromium) command -v chromium >/dev/null || missing+=(chromium) ;;
    *) echo "install-tools: unknown tool $tool" >&2; exit 2 ;;
  esac
done
[ ${#missing[@]} = 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing ${missing[*]} (Debian packages)" >&2
  (apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}") >/dev/null 2>&1
fi
for tool in "${missing[@]}"; do
  case "$tool" in
    emscripten) command -v emcc >/dev/null || { echo "emscripten is not installed" >&2; exit 1; } ;;
    chromium) command -v chromium >/dev/null || { echo "chromium is not installed" >&2; exit 1; } ;;
  esac
done

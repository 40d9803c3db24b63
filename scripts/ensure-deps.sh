#!/usr/bin/env bash
# Installs what the build and the tests need and is missing. Safe to run again: it only acts on what is absent.
#   --with-test-tools   also the sanitizer toolchain
#   --with-web          also Debian's chromium and the browser tests' npm packages
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libsndfile1-dev libmpg123-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev libsleef-dev locales)
# node and npm build the editor page that the plug-in embeds. They may come from a vendor package of nodejs;
# Debian's own are only needed when there is none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
with_web=false
for option in "$@"; do
  case "$option" in
    --with-test-tools) packages+=(clang libclang-rt-14-dev) ;;
    --with-web) with_web=true ;;
    *) echo "ensure-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
if $with_web; then
  packages+=(chromium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# exactly the locked versions; the browser tests use the system's chromium, never a downloaded one. A folder that
# checks its packages is installed again when an earlier install left some out.
npm_folders=(editor/web)
if $with_web; then
  npm_folders+=(tests/web)
fi
installed() {
  [ -d "$1/node_modules" ] && { [ ! -f "$1/check-packages.mjs" ] || node "$1/check-packages.mjs" >/dev/null; }
}
for folder in "${npm_folders[@]}"; do
  if ! installed "$folder"; then
    echo "npm ci in $folder"
    (cd "$folder" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
done

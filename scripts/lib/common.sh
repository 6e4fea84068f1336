# Shared settings of the project's scripts. Source it; it defines no side effects.
TVL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TVL_CACHE_DIR="${TVL_CACHE_DIR:-$HOME/.cache/tarnvale-launcher}"
TVL_BUILD_DIR="${TVL_BUILD_DIR:-$TVL_ROOT/build}"
TVL_JOBS="${TVL_JOBS:-$(nproc)}"
export TVL_ROOT TVL_CACHE_DIR TVL_BUILD_DIR TVL_JOBS
export WINEDEBUG=-all
export WINEARCH=win64

tvl_log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# The Debian source packages scripts/build-deps fetches with apt-get source.
TVL_DEPS_SOURCES=(curl libjsoncpp zlib harfbuzz freetype icu)

# The key of the dependency cache: everything the dependency build depends on,
# the versions of the sources it fetches included (a point release of Debian
# brings a new ICU or libcurl source without changing any installed package).
tvl_deps_key() {
  {
    cat "$TVL_ROOT/scripts/build-deps" "$TVL_ROOT/cmake/mingw-w64-x86_64.cmake"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
      googletest cmake icu-devtools 2>/dev/null
    apt-cache showsrc --only-source "${TVL_DEPS_SOURCES[@]}" 2>/dev/null |
      sed -n 's/^\(Package\|Version\): //p' | paste -d ' ' - - | sort -u
  } | sha256sum | cut -c1-16
}

tvl_deps_prefix() { echo "$TVL_CACHE_DIR/deps-$(tvl_deps_key)"; }

# Writes a Wine prefix with the settings unattended runs need.
#   $1: prefix folder (made anew)   $2: "display" or "headless"
tvl_make_wine_prefix() {
  local prefix="$1" mode="$2"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" wineboot -i </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  local -a settings=(
    'HKCU\Software\Wine\X11 Driver|Managed|N'
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug|Debugger|false'
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug|Auto|1'
    'HKCU\Software\Wine\WineDbg|ShowCrashDialog|0'
  )
  [ "$mode" = headless ] && settings+=('HKCU\Software\Wine\Drivers|Graphics|null')
  local entry key name value
  for entry in "${settings[@]}"; do
    IFS='|' read -r key name value <<<"$entry"
    WINEPREFIX="$prefix" wine reg add "$key" /v "$name" /d "$value" /f </dev/null >/dev/null 2>&1
  done
  WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$prefix/.tvl-ready-$mode"
}

# Fails, naming what is missing, unless the prefix's Fonts folder holds the
# faces the launcher's text and Wine's own captions need (from fonts-wine).
tvl_check_wine_fonts() {
  local prefix="$1" face missing=()
  for face in tahoma.ttf tahomabd.ttf marlett.ttf symbol.ttf ms_sans_serif.ttf; do
    [ -s "$prefix/drive_c/windows/Fonts/$face" ] || missing+=("$face")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Wine prefix $prefix lacks the faces ${missing[*]} (install fonts-wine)" >&2
    return 1
  fi
}

# Starts a detached wineserver for the prefix and wakes Wine's services, so
# that they never inherit a test runner's output pipe.
tvl_start_wine() {
  local prefix="$1"
  WINEPREFIX="$prefix" wineserver -p </dev/null >/dev/null 2>&1
  WINEPREFIX="$prefix" wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

tvl_stop_wine() {
  local prefix="$1"
  WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
}

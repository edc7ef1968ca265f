#!/usr/bin/env bash
# Fetches DXVK's 32-bit Direct3D 9 (Debian's dxvk-wine32 package of trixie,
# any 2.x version) into a folder of the build tree and checks that a 32-bit
# Vulkan driver is there to run it on. The package comes through apt itself,
# which checks it as it checks any package (the release file signed by
# Debian's archive keyring, the package's checksum in the signed index), with
# a private sources list, lists and cache: the machine's own apt
# configuration is only read. A folder that already holds a fetched DLL is
# left as it is, without any network.
#   scripts/fetch-dxvk.sh [folder]     default build/dxvk; leaves folder/d3d9.dll
#                                      and folder/version (the package's version)
# Any failure is one line on stderr saying which, and exit code 1.
set -euo pipefail
folder=$(realpath -m "${1:-$(dirname "$0")/../build/dxvk}")

package=dxvk-wine32
release=trixie
# The DXVK versions the program is tested on: 2.x.
wanted_major=2
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() {
  echo "fetch-dxvk: $*" >&2
  exit 1
}

# DXVK draws through Vulkan; without a 32-bit loader and driver it finds no
# adapter, and the program cannot make a device.
check_vulkan() {
  [ -e /usr/lib/i386-linux-gnu/libvulkan.so.1 ] \
    || fail "no 32-bit Vulkan loader (/usr/lib/i386-linux-gnu/libvulkan.so.1); install libvulkan1:i386 (scripts/install-deps.sh windows)"
  local icd
  for icd in /usr/share/vulkan/icd.d/*.json /etc/vulkan/icd.d/*.json; do
    [ -e "$icd" ] || continue
    case "$icd" in *i686*) return 0 ;; esac
    grep -q '"library_path" *: *"[^"]*i386-linux-gnu' "$icd" && return 0
  done
  fail "no 32-bit Vulkan driver in /usr/share/vulkan/icd.d; install mesa-vulkan-drivers:i386 (scripts/install-deps.sh windows)"
}

fetched() {
  [ -f "$folder/d3d9.dll" ] && [ -s "$folder/version" ]
}

# The base address of the Debian archive (not its security or updates
# suites) in the machine's apt sources: from the lists' release data when
# there are lists, else from the suite named after the machine's release.
archive_address() {
  local found
  found=$(apt-get indextargets --format '$(LABEL) $(ORIGIN) $(TARGET_OF) $(REPO_URI)' 2>/dev/null \
    | awk '$1 == "Debian" && $2 == "Debian" && $3 == "deb" { print $4; exit }')
  if [ -z "$found" ]; then
    # Without lists, the machine's own release names its archive; only a
    # Debian machine's is Debian's.
    local codename
    codename=$(. /etc/os-release && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}" || true)
    [ -n "$codename" ] || return 0
    found=$(mkdir -p "$work/lists/partial" \
      && apt-get -o Dir::State::Lists="$work/lists" update --print-uris 2>/dev/null \
      | sed -n "s|^'\(.*/\)dists/$codename/InRelease'.*|\1|p" | head -n 1)
  fi
  echo "$found"
}

# Downloads the package into $work as $work/package.deb and its version
# into $work/version.
fetch_package() {
  local address reason found apt_options
  address=$(archive_address)
  [ -n "$address" ] || fail "no Debian archive in the machine's apt sources: DXVK comes from Debian's $release release, so --dxvk and the DXVK tests need a Debian machine (elsewhere, run.sh --wine runs the program on Wine's own Direct3D 9)"
  # Only an address apt itself would use, never anything that could end the line.
  [[ "$address" =~ ^[a-z+]+:[^[:space:]]+$ ]] || fail "unexpected archive address in the apt sources: $address"
  [ -r "$keyring" ] || fail "Debian's archive keyring $keyring is missing; install debian-archive-keyring"

  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$work/download"
  fi
  echo "deb [signed-by=$keyring] $address $release main" >"$work/sources.list"
  apt_options=(
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::Etc::Preferences=/dev/null
    -o Dir::Etc::PreferencesParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o Dir::Cache="$work/cache"
    -o APT::Architecture=i386
    -o APT::Architectures=i386
    -o Acquire::Languages=none
    -o Acquire::Retries=2
  )

  if ! apt-get "${apt_options[@]}" update -q >"$work/update.log" 2>&1 \
    || grep -q '^\(W\|E\): \(Failed to fetch\|Some index files failed\)' "$work/update.log"; then
    reason=$(grep -m 1 -e '^W: Failed to fetch' -e '^E: ' "$work/update.log" | tr -s ' ' || true)
    if grep -q -e '404 *Not Found' -e 'does not have a Release file' "$work/update.log"; then
      fail "the Debian archive at $address has no $release release: ${reason:-apt-get update failed}"
    fi
    if grep -q -e NO_PUBKEY -e 'is not signed' -e BADSIG "$work/update.log"; then
      fail "the $release release at $address is not signed by $keyring: ${reason:-apt-get update failed}"
    fi
    fail "cannot reach the Debian archive at $address for $release (no network?): ${reason:-apt-get update failed}"
  fi
  found=$(apt-cache "${apt_options[@]}" show --no-all-versions "$package:i386" 2>/dev/null \
    | sed -n 's/^Version: //p' | head -n 1)
  [ -n "$found" ] || fail "$release at $address has no $package for i386"
  [[ "$found" =~ ^([0-9]+:)?$wanted_major\. ]] \
    || fail "$release's $package is version $found, not a $wanted_major.x the program is tested on"
  # apt checks the package against the signed index as it downloads it.
  (cd "$work/download" && apt-get "${apt_options[@]}" download -q "$package:i386=$found") \
    >"$work/download.log" 2>&1 \
    || fail "cannot download $package $found from $address: $(grep -m 1 '^E' "$work/download.log" || true)"
  cp "$work"/download/*.deb "$work/package.deb"
  echo "$found" >"$work/version"
}

check_vulkan
if fetched; then
  exit 0
fi

mkdir -p "$folder"
work=$(mktemp -d "$folder/fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt fetches as its own unprivileged user when run as root

fetch_package
version=$(cat "$work/version")
dpkg-deb -x "$work/package.deb" "$work/tree"
dll="$work/tree/usr/lib/dxvk/wine32/d3d9.dll.so"
# A PE32 DLL despite its name: Wine loads it as a native DLL.
[ "$(head -c 2 "$dll" 2>/dev/null)" = "MZ" ] || fail "$package $version holds no PE d3d9 at usr/lib/dxvk/wine32/d3d9.dll.so"
# The DLL first and the version last: a folder with a version has its DLL.
rm -f "$folder/version" "$folder"/${package}_*.deb
mv -f "$work/package.deb" "$folder/${package}_${version#*:}_i386.deb"
cp "$dll" "$work/d3d9.dll"
mv -f "$work/d3d9.dll" "$folder/d3d9.dll"
mv -f "$work/version" "$folder/version"
echo "fetch-dxvk: $package $version (DXVK's d3d9.dll) is in $folder"

#!/usr/bin/env bash
# Installs the Debian packages needed to build and test Sparvo on Debian 12
# (bookworm). liblaszip-dev exists only from Debian 13 (trixie) on, so a trixie
# source derived from this machine's own apt source is added, pinned low enough
# that nothing else is taken from it. It checks first and asks for root (through
# sudo) only when something is missing.
set -euo pipefail

die() { echo "setup.sh: error: $*" >&2; exit 1; }
log() { echo "setup.sh: $*"; }

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    libgtest-dev libgmock-dev libbenchmark-dev libtbb-dev libembree-dev
    libcurl4-openssl-dev libssl-dev libpng-dev libegl-dev libopengl-dev libgl-dev
    libgl1-mesa-dri libegl-mesa0 openssl python3
    liblaszip-dev
)
# Node may already come from elsewhere (e.g. NodeSource); Debian's nodejs/npm
# would conflict with it.
if command -v node >/dev/null 2>&1; then
    command -v npm >/dev/null 2>&1 || echo "setup.sh: warning: node is present but npm is not" >&2
else
    packages+=(nodejs npm)
fi

trixie_only=(liblaszip-dev liblaszip8 liblaszip-api8)
source_file=/etc/apt/sources.list.d/sparvo-trixie.sources
pin_file=/etc/apt/preferences.d/sparvo-trixie

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
    log "all packages already installed"
    exit 0
fi
log "to install: ${missing[*]}"

if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || die "installing needs root (sudo is not available)"
    exec sudo -- bash "$0" "$@"
fi

# shellcheck source=/dev/null
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || die "cannot read VERSION_CODENAME from /etc/os-release"

export DEBIAN_FRONTEND=noninteractive

# Prints a deb822 stanza for trixie, built from the main archive entry of the
# running release (suite exactly "$codename", so not -security/-updates).
derive_trixie_source() {
    local stanza="" f deb822=() oneline=()
    for f in /etc/apt/sources.list.d/*.sources; do [[ -f $f ]] && deb822+=("$f"); done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [[ -f $f ]] && oneline+=("$f"); done

    if [[ ${#deb822[@]} -gt 0 ]]; then
        stanza=$(awk -v rel="$codename" '
            function reset() { types = ""; uris = ""; suites = ""; signed = ""; enabled = "yes"; key = "" }
            function flush() {
                if (!done && enabled != "no" && uris != "" &&
                    (" " types " ") ~ / deb / && (" " suites " ") ~ (" " rel " ")) {
                    print "Types: deb"
                    print "URIs: " uris
                    print "Suites: trixie"
                    print "Components: main"
                    if (signed != "") print signed
                    done = 1
                }
                reset()
            }
            BEGIN { reset() }
            FNR == 1 { flush() }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (key == "signed-by") signed = signed "\n" $0; next }
            {
                key = tolower(substr($0, 1, index($0, ":") - 1))
                val = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", val)
                if (key == "types") types = val
                else if (key == "uris") uris = val
                else if (key == "suites") suites = val
                else if (key == "enabled") enabled = tolower(val)
                else if (key == "signed-by") signed = $0
            }
            END { flush() }
        ' "${deb822[@]}")
    fi

    if [[ -z $stanza && ${#oneline[@]} -gt 0 ]]; then
        stanza=$(awk -v rel="$codename" '
            /^[ \t]*#/ || $1 != "deb" { next }
            {
                i = 2; opts = ""
                if ($2 ~ /^\[/) {
                    while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) break; i++ }
                    i++
                }
                if ($(i + 1) != rel) next
                print "Types: deb"
                print "URIs: " $i
                print "Suites: trixie"
                print "Components: main"
                if (match(opts, /signed-by=[^] ]+/))
                    print "Signed-By: " substr(opts, RSTART + 10, RLENGTH - 10)
                exit
            }
        ' "${oneline[@]}")
    fi

    [[ -n $stanza ]] || die "no enabled 'deb' source with suite '$codename' found in /etc/apt/sources.list or /etc/apt/sources.list.d/; cannot derive a trixie source"
    printf '%s\n' "$stanza"
}

if [[ $codename == bookworm ]]; then
    # bookworm's debian-archive-keyring has the trixie signing keys only from
    # 2023.3+deb12u2 on.
    keyring_version=$(dpkg-query -W -f='${Version}' debian-archive-keyring 2>/dev/null || true)
    if ! dpkg --compare-versions "${keyring_version:-0}" ge 2023.3+deb12u2; then
        log "upgrading debian-archive-keyring (has ${keyring_version:-none}) for the trixie keys"
        apt-get update
        apt-get install -y debian-archive-keyring
    fi

    stanza=$(derive_trixie_source)
    log "writing $source_file"
    printf '%s\n' "$stanza" > "$source_file"
    cat > "$pin_file" <<'EOF'
# Packages found only in trixie (liblaszip) may come from it; bookworm's
# versions (priority 500) win for everything else.
Package: *
Pin: release n=trixie
Pin-Priority: 100
EOF
fi

apt-get update

if [[ $codename == bookworm ]]; then
    candidate=$(apt-cache policy liblaszip-dev | awk '/Candidate:/ { print $2 }')
    [[ -n $candidate && $candidate != "(none)" ]] \
        || die "liblaszip-dev has no install candidate after adding $source_file (is trixie reachable on that mirror?)"

    # Refuse to take anything but the laszip packages from trixie. A version
    # that bookworm has too is listed with both origins and is fine.
    from_trixie=$(apt-get install -s -y --no-install-recommends "${missing[@]}" \
        | awk '/^Inst / && /Debian:13[.\/]/ && !/:12[.\/]/ { print $2 }')
    for p in $from_trixie; do
        [[ " ${trixie_only[*]} " == *" $p "* ]] \
            || die "installing would take '$p' from trixie; refusing (only ${trixie_only[*]} may come from it)"
    done
fi

apt-get install -y --no-install-recommends "${missing[@]}"

[[ -f /usr/include/laszip/laszip_api.h ]] || die "/usr/include/laszip/laszip_api.h is missing after install"
log "done"

#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need,
# and the packages named as arguments (what a script needs beyond those).
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5sql5-sqlite libsqlite3-dev
  qttools5-dev-tools qttools5-dev libqt5svg5-dev libqt5websockets5-dev
  libqcustomplot-dev libjsoncpp-dev librapidxml-dev
  libuv1-dev libssl-dev zlib1g-dev
  libxlsxwriter-dev libqrencode-dev libqpdf-dev qpdf wkhtmltopdf
  poppler-utils fonts-wqy-microhei fonts-dejavu-core
  socat xvfb xauth chromium chromium-driver python3-selenium python3-openpyxl
  libbenchmark-dev sqlite3 curl locales ccache
  qttranslations5-l10n
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (${missing[*]}); run as root" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web server's and the page chart's sources come from the npm registry at
# configure time: with npm when the machine has it, otherwise straight from
# the registry's address (cmake/NpmPack.cmake), so npm is not required.

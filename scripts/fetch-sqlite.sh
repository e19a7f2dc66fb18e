#!/bin/sh
# Puts SQLite's single-file source (sqlite3.c, sqlite3.h) and its licence into the folder
# given, for the Windows build: Debian ships SQLite for Linux only, so its source package,
# with Debian's patches applied, is fetched from the archive and made into one file.
# Apt's own configuration is left alone: the source list lives in a folder of its own.
set -eu
target="$1"
work="$target.work"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources" "$target"
cat > "$work/apt/sources/debian-sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$work/apt/sources
  -o Dir::State::Lists=$work/apt/lists -o Dir::Cache=$work/apt/cache -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get -qq $apt_options update
# shellcheck disable=SC2086
(cd "$work" && apt-get -qq $apt_options source sqlite3 >/dev/null)
source_dir=$(find "$work" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
(cd "$source_dir" && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
cp "$source_dir/sqlite3.c" "$source_dir/sqlite3.h" "$target/"
cp "$source_dir/debian/copyright" "$target/copyright"
rm -rf "$work"

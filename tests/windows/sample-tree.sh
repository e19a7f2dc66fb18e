# Sourced by the Windows test scripts: make_tree FOLDER fills FOLDER with names outside
# ASCII, a blank in a folder's name, an empty folder, a zero-length and a larger file.
make_tree() {
  mkdir -p "$1/Ünïcödé/日本語" "$1/space here" "$1/empty"
  printf 'abc' >"$1/a.txt"
  printf 'déjà vu\n' >"$1/Ünïcödé/café.txt"
  printf '\000\001\002' >"$1/Ünïcödé/日本語/ファイル.bin"
  printf '' >"$1/space here/zero length"
  head -c 300000 /dev/zero | tr '\000' 'x' >"$1/space here/large.dat"
}

#!/bin/sh
# Installs the built program into a fresh prefix and checks that it finds
# its samples there, under share/vimble/samples, and nowhere else.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_SAMPLES
set -eu
cmake=$1
build=$2
samples=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vimble-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" > "$prefix/install.log" ||
    { cat "$prefix/install.log" >&2; fail "cmake --install failed"; }
vimble=$prefix/bin/vimble
[ -x "$vimble" ] || fail "no program at $vimble"
[ -f "$prefix/share/vimble/samples/README.md" ] || fail "the samples' README is not installed"

# The list names every sample file of the sources, in order.
(cd "$samples" && ls -1 *.json | sed 's/\.json$//') > "$prefix/expected"
"$vimble" samples > "$prefix/listed" || fail "vimble samples failed"
cut -d' ' -f1 "$prefix/listed" > "$prefix/names"
cmp -s "$prefix/expected" "$prefix/names" || fail "listed $(tr '\n' ' ' < "$prefix/names")"

# Each loads: written back, it is the sample file itself.
for name in $(cat "$prefix/expected"); do
    "$vimble" new --sample "$name" "$prefix/$name.json" || fail "new --sample $name failed"
    cmp -s "$samples/$name.json" "$prefix/$name.json" || fail "$name.json differs"
done

# Run from elsewhere, and through a link, it still finds them.
ln -s "$vimble" "$prefix/linked-vimble"
(cd / && "$prefix/linked-vimble" samples > /dev/null) || fail "a linked program lost its samples"

# Without the installed folder there are none: nothing else is looked at.
rm -r "$prefix/share/vimble/samples"
if "$vimble" samples > /dev/null 2> "$prefix/err"; then
    fail "samples listed without the installed folder"
fi
grep -q "no sample trees found" "$prefix/err" || fail "unexpected error: $(cat "$prefix/err")"
echo "install test: $(wc -l < "$prefix/expected") samples found under $prefix/share/vimble/samples"

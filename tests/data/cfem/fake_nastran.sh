#!/bin/sh
# Stands in for a Nastran solver in the coarse-model coupling tests: takes the deck path and the
# batch options, records them in "solver_args.txt" beside the deck, leaves a "_NYRO.log" there
# and writes the canned printout "canned.f06" as the deck's ".f06". A missing deck fails.
deck="$1"
[ -f "$deck" ] || exit 2
folder=$(dirname "$deck")
: > "$folder/solver_args.txt"
for argument in "$@"; do
    printf '%s\n' "$argument" >> "$folder/solver_args.txt"
done
echo "fake run" > "$folder/_NYRO.log"
name=$(basename "$deck")
case "$name" in
    *.*) printout="$folder/${name%.*}.f06" ;;
    *) printout="$folder/$name.f06" ;;
esac
cp "$(dirname "$0")/canned.f06" "$printout"

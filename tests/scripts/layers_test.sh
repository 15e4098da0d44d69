#!/usr/bin/env bash
# Layers run one way: no file of the store reaches a header of the object, and no file of the readers,
# the writers or the scene loader reaches the object class, directly or through another header.
#   layers_test.sh PATH/TO/source
set -euo pipefail
root=$1
declare -A reached

# Marks every header of the plug-in that the file includes, directly or through others.
reach() {
    local header
    while IFS= read -r header; do
        [[ -f $root/$header && -z ${reached[$header]:-} ]] || continue
        reached[$header]=1
        reach "$root/$header"
    done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$1")
}

passed=0
failed=0
# expect_unreached FOLDER PATTERN: no file below the folder reaches a header that matches the pattern.
expect_unreached() {
    local file header
    while IFS= read -r file; do
        reached=()
        reach "$file"
        for header in "${!reached[@]}"; do
            if [[ $header == $2 ]]; then
                echo "${file#"$root"/} reaches $header" >&2
                failed=$((failed + 1))
                continue 2
            fi
        done
        passed=$((passed + 1))
    done < <(find "$root/$1" -name '*.h' -o -name '*.cpp' | sort)
}

expect_unreached store 'object/*'
for folder in import export loader; do
    expect_unreached "$folder" object/sparvo_object.h
done
echo "$passed passed, $failed failed"
((failed == 0))

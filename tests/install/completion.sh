#!/usr/bin/env bash
# Loads one shell's velquorin completion in that shell and checks the candidates it offers for
# each line of completion_cases.txt.
# Usage: completion.sh bash|zsh|fish VELQUORIN_BINARY SOURCE_DIR
set -euo pipefail
shell=$1 binary=$2 source_dir=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"

make_repo "$scratch/repo" main feature tag:v1.0
make_repo "$scratch/other" trunk far-branch
mkdir -p "$scratch/dirs/sub"
touch "$scratch/dirs/some.txt"
options=$(help_options "$binary" | tr '\n' ' ')

# candidates LINE: the words the shell offers for LINE, one per line.
candidates() {
  case $shell in
    bash) bash "$here/complete_bash.sh" "$source_dir/completions/velquorin.bash" "$1" ;;
    zsh) timeout 60 zsh -f "$here/complete_zsh.zsh" "$source_dir/completions" "$1" ;;
    fish)
      LINE=$1 fish --no-config -c \
        'source $argv[1]; or exit 1; complete -C $LINE | string replace -r "\t.*" ""; true' \
        "$source_dir/completions/velquorin.fish"
      ;;
  esac
}

cd "$scratch/repo"
while IFS='|' read -r line expected; do
  case $line in '#'* | '') continue ;; esac
  for var in line expected; do
    value=${!var}
    value=${value//@OTHER@/$scratch/other}
    value=${value//@DIRS@/$scratch/dirs}
    value=${value//@OPTIONS@/$options}
    printf -v "$var" '%s' "$value"
  done
  # Directories may come with a trailing "/" (fish) or repeated (zsh's file completion).
  got=$(candidates "$line" | sed 's|/$||' | sort -u | tr '\n' ' ') \
    || fail "$shell: completing [$line] failed"
  want=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$shell: [$line] offers [$got], expected [$want]"
done <"$here/completion_cases.txt"
finish
